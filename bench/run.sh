#!/usr/bin/env bash
# Measures vorn: start-up, a local command, a command with one platform call
# (against the standalone fake platform, beside curl fetching the same
# endpoint) and the peak memory of each. Prints medians; no pass/fail.
#   bench/run.sh [runs (default 50)]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-50}
# BENCH_BUILD_DIR reuses an optimised build tree instead of build-bench (Release).
bdir=${BENCH_BUILD_DIR:-build-bench}

[ -n "${BENCH_BUILD_DIR:-}" ] || cmake -S . -B "$bdir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=ON >/dev/null
cmake --build "$bdir" --target vorn fake_platform >/dev/null

work=$(mktemp -d)
fp_pid=
cleanup() {
  [ -n "$fp_pid" ] && kill "$fp_pid" 2>/dev/null || true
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
vorn="$bdir/vorn"

start_fake() {  # start_fake [--log FILE]; sets fp_pid and url
  mkfifo "$work/port.$$"
  "$bdir/tests/fake_platform" --rules "$work/rules.json" "$@" >"$work/port.$$" &
  fp_pid=$!
  read -r port <"$work/port.$$"
  rm -f "$work/port.$$"
  url="http://127.0.0.1:$port"
  printf 'base_url: %s\nencrypt: false\nhistory_enabled: false\ncurrent_project: P1\ncurrent_region: bj\ndata_cwd: /Files\n' "$url" >"$HOME/.vorn/config.yaml"
  printf "token: '{\"access_token\":\"tok\",\"expires_at\":\"9999-12-31T23:59:59Z\"}'\n" >>"$HOME/.vorn/config.yaml"
  chmod 600 "$HOME/.vorn/config.yaml"
}

# One run against a logging fake platform gives the exact request vorn sends,
# so curl can send the same one.
call_args=(data ls /Files/reads --output json)
start_fake --log "$work/requests.jsonl"
"$vorn" "${call_args[@]}" >/dev/null
kill "$fp_pid"; wait "$fp_pid" 2>/dev/null || true
body=$(python3 -c 'import json,sys; print(json.loads(open(sys.argv[1]).readline())["body"])' "$work/requests.jsonl")
printf '%s' "$body" >"$work/body.json"
start_fake

local_cmd=("$vorn" config show --output json)
call_cmd=("$vorn" "${call_args[@]}")
curl_cmd=(curl -s -o /dev/null -X POST -H "Content-Type: application/json" -H "X-Access-Token: tok"
          --data-binary "@$work/body.json" "$url/api/data/file/meta/query")

python3 - "$runs" <<PY
import statistics, subprocess, sys, time
runs = int(sys.argv[1])
rows = [
    ("baseline: /bin/true (process start here)", ["/bin/true"]),
    ("start-up: vorn --version", ["$vorn", "--version"]),
    ("local: ${local_cmd[*]#$bdir/}", [$(printf '"%s",' "${local_cmd[@]}")]),
    ("one call: ${call_cmd[*]#$bdir/}", [$(printf '"%s",' "${call_cmd[@]}")]),
    ("curl, same endpoint", [$(printf '"%s",' "${curl_cmd[@]}")]),
]
def median_ms(argv):
    times = []
    for _ in range(runs):
        t = time.perf_counter()
        subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        times.append((time.perf_counter() - t) * 1000)
    return statistics.median(times)
def peak_kib(argv):
    r = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True)
    return int(r.stderr.strip().splitlines()[-1])
def instructions_m(argv):
    # Instruction counts do not depend on the machine's load; "-" without valgrind.
    try:
        r = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + argv,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    except FileNotFoundError:
        return "-"
    for line in r.stderr.splitlines():
        if "Collected :" in line:
            return f"{int(line.split(':')[-1]) / 1e6:.1f}"
    return "-"
for _, argv in rows:
    subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)  # warm the caches
res = [(name, median_ms(argv), peak_kib(argv), instructions_m(argv)) for name, argv in rows]
print(f"{'measure':<52} {'median ms':>10} {'peak MiB':>9} {'M instr':>8}")
for name, ms, kib, ins in res:
    print(f"{name:<52} {ms:>10.2f} {kib/1024:>9.1f} {ins:>8}")
print(f"one call / curl: {res[3][1]/res[4][1]:.2f}x   (runs: {runs}; goals: start-up < 5 ms, peak < 16 MiB, one call < 1.5x curl)")
PY
