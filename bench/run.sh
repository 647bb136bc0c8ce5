#!/usr/bin/env bash
# Measures vorn: start-up, local commands, a command with one platform call
# over HTTP and over HTTPS (against the standalone fake platform, beside curl
# sending the same request) and the peak memory of each. Prints medians,
# instruction counts (callgrind) and the goal ratios; no pass/fail.
#   bench/run.sh [runs (default 50)]
#
# HTTPS: the fake platform serves a certificate of a test authority made for
# this run. vorn finds that authority in a temporary hashed directory named by
# SSL_CERT_DIR; curl is run twice, once with --capath on that directory and
# once with --cacert on a bundle of the system's certificates plus the test
# authority (the way a client that reads the whole bundle pays for it).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-50}
# BENCH_BUILD_DIR reuses an optimised build tree instead of build-bench (Release).
bdir=${BENCH_BUILD_DIR:-build-bench}

[ -n "${BENCH_BUILD_DIR:-}" ] || cmake -S . -B "$bdir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=ON >/dev/null
cmake --build "$bdir" --target vorn fake_platform >/dev/null

work=$(mktemp -d)
fake_pids=()
cleanup() {
  for p in "${fake_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/rules.json" <<'JSON'
[{"method":"POST","path":"/api/data/file/meta/query",
  "body":{"code":0,"msg":"ok","data":{"total":2,"records":[
    {"id":"f1","parentId":"d1","name":"reads_R1.fastq.gz","dataType":0,"fileSize":"1048576","createTime":"2026-12-01 10:00:00","creator":"alice","path":"/Files/reads/reads_R1.fastq.gz","menuPath":"/Files/reads"},
    {"id":"f2","parentId":"d1","name":"reads_R2.fastq.gz","dataType":0,"fileSize":"1048577","createTime":"2026-12-01 10:00:01","creator":"alice","path":"/Files/reads/reads_R2.fastq.gz","menuPath":"/Files/reads"}]}}}]
JSON

export HOME="$work/home"
mkdir -p "$HOME/.vorn"
chmod 700 "$HOME/.vorn"
export LC_ALL=C.UTF-8 DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
unset SSL_CERT_DIR SSL_CERT_FILE CURL_CA_BUNDLE
vorn="$bdir/vorn"

start_fake() {  # start_fake SCHEME [fake_platform options]; sets fake_url
  local scheme=$1 port
  shift
  mkfifo "$work/port.fifo"
  "$bdir/tests/fake_platform" --rules "$work/rules.json" "$@" >"$work/port.fifo" &
  fake_pids+=($!)
  read -r port <"$work/port.fifo"
  rm -f "$work/port.fifo"
  fake_url="$scheme://127.0.0.1:$port"
}
write_config() {  # write_config BASE_URL
  printf 'base_url: %s\nencrypt: false\nhistory_enabled: false\ncurrent_project: P1\ncurrent_region: bj\ndata_cwd: /Files\n' "$1" >"$HOME/.vorn/config.yaml"
  printf "token: '{\"access_token\":\"tok\",\"expires_at\":\"9999-12-31T23:59:59Z\"}'\n" >>"$HOME/.vorn/config.yaml"
  chmod 600 "$HOME/.vorn/config.yaml"
}

# One run against a logging fake platform gives the exact request vorn sends,
# so curl can send the same one.
call_args=(data ls /Files/reads --output json)
start_fake http --log "$work/requests.jsonl"
write_config "$fake_url"
"$vorn" "${call_args[@]}" >/dev/null
kill "${fake_pids[0]}"; wait "${fake_pids[0]}" 2>/dev/null || true
fake_pids=()
python3 - "$work" <<'PY'
import json, sys
r = json.loads(open(sys.argv[1] + "/requests.jsonl").readline())
open(sys.argv[1] + "/body.json", "w").write(r["body"])
open(sys.argv[1] + "/target", "w").write(r["path"] + ("?" + r["query"] if r["query"] else ""))
PY
target=$(cat "$work/target")

start_fake http
http_url=$fake_url
mkdir "$work/tls"
start_fake https --tls "$work/tls"
https_url=$fake_url
# The test authority alone in a hashed directory, and a bundle of the
# system's certificates with the test authority added.
mkdir "$work/cadir"
cp "$work/tls/ca.pem" "$work/cadir/"
openssl rehash "$work/cadir"
cat /etc/ssl/certs/ca-certificates.crt "$work/tls/ca.pem" >"$work/bundle.pem"

# vorn reads its configuration from HOME; the HTTPS run gets a home of its own.
write_config "$http_url"
https_home="$work/home-https"
mkdir -p "$https_home/.vorn"; chmod 700 "$https_home/.vorn"
sed "s#^base_url: .*#base_url: $https_url#" "$HOME/.vorn/config.yaml" >"$https_home/.vorn/config.yaml"
chmod 600 "$https_home/.vorn/config.yaml"

curl_post=(curl -sS -o /dev/null -X POST -H "Content-Type: application/json" -H "X-Access-Token: tok"
           --data-binary "@$work/body.json")
env_https=(env "HOME=$https_home" "SSL_CERT_DIR=$work/cadir")

# Each HTTPS command must succeed before it is measured.
"${env_https[@]}" "$vorn" "${call_args[@]}" | grep -q '"exit_code": 0' ||
  { echo "vorn over HTTPS failed" >&2; exit 1; }
"${curl_post[@]}" --fail --capath "$work/cadir" "$https_url$target"
"${curl_post[@]}" --fail --cacert "$work/bundle.pem" "$https_url$target"

python3 - "$runs" "$vorn" "$work" "$http_url$target" "$https_url$target" "$https_home" <<'PY'
import os, statistics, subprocess, sys, time
runs, vorn, work, http_target, https_target, https_home = sys.argv[1:7]
runs = int(runs)
curl_post = ["curl", "-sS", "-o", "/dev/null", "-X", "POST", "-H", "Content-Type: application/json",
             "-H", "X-Access-Token: tok", "--data-binary", "@" + work + "/body.json"]
https_env = dict(os.environ, HOME=https_home, SSL_CERT_DIR=work + "/cadir")
call = [vorn, "data", "ls", "/Files/reads", "--output", "json"]
short = lambda argv: " ".join(["vorn"] + argv[1:])
# (key, label, argv, environment)
rows = [
    ("true", "baseline: /bin/true (process start here)", ["/bin/true"], None),
    ("version", "start-up: vorn --version", [vorn, "--version"], None),
    ("curl_version", "curl --version", ["curl", "--version"], None),
    ("local", "local: " + short([vorn, "config", "show", "--output", "json"]),
     [vorn, "config", "show", "--output", "json"], None),
    ("local", "local: vorn data pwd --output json", [vorn, "data", "pwd", "--output", "json"], None),
    ("local", "local: vorn history ls --output json", [vorn, "history", "ls", "--output", "json"], None),
    ("local", "local: vorn --help", [vorn, "--help"], None),
    ("http", "http: " + short(call), call, None),
    ("http_curl", "http: curl, same request", curl_post + [http_target], None),
    ("https", "https: " + short(call), call, https_env),
    ("https_capath", "https: curl --capath <dir>, same request",
     curl_post + ["--capath", work + "/cadir", https_target], None),
    ("https_bundle", "https: curl --cacert <system bundle + CA>",
     curl_post + ["--cacert", work + "/bundle.pem", https_target], None),
]

def run(argv, env):
    subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False, env=env)

def median_ms(argv, env):
    times = []
    for _ in range(runs):
        t = time.perf_counter()
        run(argv, env)
        times.append((time.perf_counter() - t) * 1000)
    return statistics.median(times)

def peak_kib(argv, env):
    # The median of five runs: the resident set varies a little with what
    # the page cache holds.
    peaks = []
    for _ in range(5):
        r = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True, env=env)
        peaks.append(int(r.stderr.strip().splitlines()[-1]))
    return statistics.median(peaks)

def instructions(argv, env):
    # Instruction counts do not depend on the machine's load; None without valgrind.
    try:
        r = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + argv,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, env=env)
    except FileNotFoundError:
        return None
    for line in r.stderr.splitlines():
        if "Collected :" in line:
            return int(line.split(":")[-1])
    return None

for _, _, argv, env in rows:
    run(argv, env)  # warm the caches
res = [(key, label, median_ms(argv, env), peak_kib(argv, env), instructions(argv, env))
       for key, label, argv, env in rows]
print(f"{'measure':<52} {'median ms':>10} {'peak MiB':>9} {'M instr':>8}")
for _, label, ms, kib, ins in res:
    m = "-" if ins is None else f"{ins / 1e6:.1f}"
    print(f"{label:<52} {ms:>10.2f} {kib / 1024:>9.1f} {m:>8}")

row = {key: (ms, kib, ins) for key, _, ms, kib, ins in res}
def ratio(a, b, i):
    x, y = row[a][i], row[b][i]
    return "-" if x is None or y is None else f"{x / y:.2f}x"
local_peak = max(kib for key, _, _, kib, _ in res if key in ("local", "version")) / 1024
print(f"\nruns: {runs}")
print(f"https call / curl with bundle:  instructions {ratio('https', 'https_bundle', 2)} (goal <= 0.25x), "
      f"time {ratio('https', 'https_bundle', 0)}")
print(f"https call / curl --capath:     instructions {ratio('https', 'https_capath', 2)}, "
      f"time {ratio('https', 'https_capath', 0)}")
print(f"https call peak memory:         {row['https'][1] / 1024:.1f} MiB (goal <= 16 MiB)")
print(f"local commands, largest peak:   {local_peak:.1f} MiB (goal <= 16 MiB)")
print(f"vorn --version / curl --version: instructions {ratio('version', 'curl_version', 2)} (goal <= 0.4x); "
      f"start-up median {row['version'][0]:.2f} ms (goal < 5 ms)")
print(f"http call / curl:               time {ratio('http', 'http_curl', 0)} (goal < 1.5x), "
      f"instructions {ratio('http', 'http_curl', 2)}")
PY
