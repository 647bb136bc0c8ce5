#!/usr/bin/env bash
# Measures the web download: the standalone fake platform serves one large
# generated file on 127.0.0.1 (1 GiB by default), fetched in alternating runs
# by `vorn data download -T web` and by curl with the same URL and headers.
# Prints the median rate (MB/s, 10^6 bytes) and peak memory of each and the
# goal ratios; no pass/fail.
#   bench/web_download.sh [runs (default 5)] [bytes (default 1073741824)]
#
# The file's record reports a small size, so the web method's 200 MiB limit
# lets the large file through: the fake platform's record is only a stand-in.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
bytes=${2:-1073741824}
# BENCH_BUILD_DIR reuses an optimised build tree instead of build-bench (Release).
bdir=${BENCH_BUILD_DIR:-build-bench}

[ -n "${BENCH_BUILD_DIR:-}" ] || cmake -S . -B "$bdir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=ON >/dev/null
cmake --build "$bdir" --target vorn fake_platform >/dev/null

work=$(mktemp -d)
fake_pid=
cleanup() {
  [ -z "$fake_pid" ] || kill "$fake_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/rules.json" <<JSON
[{"method":"POST","path":"/api/data/file/meta/query",
  "body":{"code":0,"msg":"ok","data":{"total":1,"records":[
    {"id":"f1","name":"big.bin","dataType":0,"fileSize":"1024","menuPath":"/Files"}]}}},
 {"method":"GET","path":"/api/data/file/downloadFile","query":{"id":"f1"},
  "generate":{"bytes":$bytes}}]
JSON

export HOME="$work/home"
mkdir -p "$HOME/.vorn"
chmod 700 "$HOME/.vorn"
export LC_ALL=C.UTF-8 DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent

mkfifo "$work/port.fifo"
"$bdir/tests/fake_platform" --rules "$work/rules.json" >"$work/port.fifo" &
fake_pid=$!
read -r port <"$work/port.fifo"
base="http://127.0.0.1:$port"
{
  printf 'base_url: %s\nencrypt: false\nhistory_enabled: false\ncurrent_project: P1\ncurrent_region: bj\n' "$base"
  printf "token: '{\"access_token\":\"tok\",\"expires_at\":\"9999-12-31T23:59:59Z\"}'\n"
} >"$HOME/.vorn/config.yaml"
chmod 600 "$HOME/.vorn/config.yaml"

python3 - "$runs" "$bytes" "$bdir/vorn" "$work" "$base" <<'PY'
import json, os, statistics, subprocess, sys, time
runs, size, vorn, work, base = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
url = base + "/api/data/file/downloadFile?id=f1&projectId=P1&zone=bj"
vorn_file, curl_file = work + "/vorn/big.bin", work + "/curl.bin"
tools = {
    "vorn": ([vorn, "data", "download", "-T", "web", "-p", "/Files/big.bin", "-t", work + "/vorn",
              "--output", "json"], vorn_file),
    "curl": (["curl", "-sS", "--fail", "-o", curl_file, "-H", "X-Domain-Code: P1", "-H", "X-Domain-Type: 21",
              "-H", "X-Zone: bj", "-H", "X-Client-App: vorn-cloud-cli", "-H", "X-Access-Token: tok", url],
             curl_file),
}

def once(name):
    argv, out_file = tools[name]
    t = time.perf_counter()
    r = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       text=True)
    secs = time.perf_counter() - t
    got = os.path.getsize(out_file) if os.path.exists(out_file) else -1
    if r.returncode != 0 or got != size:
        sys.exit(f"{name} failed (exit {r.returncode}, {got} bytes): {r.stdout[-500:]} {r.stderr[-500:]}")
    if name == "vorn" and json.loads(r.stdout)["exit_code"] != 0:
        sys.exit("vorn reported a failure: " + r.stdout[-500:])
    os.remove(out_file)  # keeps the disk and the page cache from filling up
    return size / 1e6 / secs, int(r.stderr.strip().splitlines()[-1])

once("vorn"); once("curl")  # warm-up
rates = {"vorn": [], "curl": []}
peaks = {"vorn": [], "curl": []}
for i in range(runs):
    for name in (("vorn", "curl") if i % 2 == 0 else ("curl", "vorn")):
        rate, kib = once(name)
        rates[name].append(rate)
        peaks[name].append(kib)

print(f"web download of {size} bytes from the fake platform on 127.0.0.1, {runs} alternating runs each")
print(f"{'tool':<6} {'median MB/s':>12} {'min':>8} {'max':>8} {'peak RSS MiB':>13}")
for name in ("vorn", "curl"):
    r = rates[name]
    print(f"{name:<6} {statistics.median(r):>12.1f} {min(r):>8.1f} {max(r):>8.1f} {max(peaks[name]) / 1024:>13.1f}")
ratio = statistics.median(rates["vorn"]) / statistics.median(rates["curl"])
print(f"\nvorn / curl rate: {ratio:.2f}x (goal >= 0.9x); vorn peak RSS {max(peaks['vorn']) / 1024:.1f} MiB "
      f"(goal <= 16 MiB)")
PY
