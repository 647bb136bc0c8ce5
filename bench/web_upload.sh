#!/usr/bin/env bash
# Measures the web upload: a large sparse local file (2 GiB by default) sent
# to the standalone fake platform on 127.0.0.1 in alternating runs by
# `vorn data upload --type web` and by curl posting the same form (the same
# file part, chunked). The fake reads every form as it streams and logs each
# part's size and SHA-256; both are checked after every run. Prints the median
# rate (MB/s, 10^6 bytes), the peak memory of each and the ratio; no pass/fail.
#   bench/web_upload.sh [runs (default 3)] [bytes (default 2147483648)]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
bytes=${2:-2147483648}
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

cat >"$work/rules.json" <<'JSON'
[{"method":"POST","path":"/api/data/file/meta/query",
  "body":{"code":0,"msg":"ok","data":{"total":1,"records":[
    {"id":"d1","menuName":"RawData","dataType":1,"menuPath":"/Files/RawData","parentId":"root"}]}}},
 {"method":"POST","path":"/api/data/file/upload/local/other",
  "body":{"code":0,"msg":"ok","data":{"uploadDataList":[{"flag":true,"fileName":"big.bin"}]}}}]
JSON

export HOME="$work/home"
mkdir -p "$HOME/.vorn"
chmod 700 "$HOME/.vorn"
export LC_ALL=C.UTF-8 DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent

truncate -s "$bytes" "$work/big.bin"

mkfifo "$work/port.fifo"
"$bdir/tests/fake_platform" --rules "$work/rules.json" --log "$work/requests.ndjson" >"$work/port.fifo" &
fake_pid=$!
read -r port <"$work/port.fifo"
base="http://127.0.0.1:$port"
{
  printf 'base_url: %s\nencrypt: false\nhistory_enabled: false\ncurrent_project: P1\ncurrent_region: bj\n' "$base"
  printf "token: '{\"access_token\":\"tok\",\"expires_at\":\"9999-12-31T23:59:59Z\"}'\n"
} >"$HOME/.vorn/config.yaml"
chmod 600 "$HOME/.vorn/config.yaml"

python3 - "$runs" "$bytes" "$bdir/vorn" "$work" "$base" <<'PY'
import json, statistics, subprocess, sys, time
runs, size, vorn, work, base = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
src = work + "/big.bin"
tools = {
    "vorn": [vorn, "data", "upload", "--type", "web", "-p", src, "-t", "/Files/RawData", "--output", "json"],
    "curl": ["curl", "-sS", "--fail", "-o", "/dev/null", "-H", "Transfer-Encoding: chunked",
             "-H", "X-Domain-Code: P1", "-H", "X-Domain-Type: 21", "-H", "X-Zone: bj",
             "-H", "X-Client-App: vorn-cloud-cli", "-H", "X-Access-Token: tok",
             "-F", "projectId=P1", "-F", "menuId=d1", "-F", "virtualPath=/Files/RawData",
             "-F", "taskId=00000000000000000000000000000000", "-F", "zone=bj",
             "-F", "fileList=@" + src + ";type=application/octet-stream",
             base + "/api/data/file/upload/local/other"],
}

def once(name):
    t = time.perf_counter()
    r = subprocess.run(["/usr/bin/time", "-f", "%M"] + tools[name], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       text=True)
    secs = time.perf_counter() - t
    if r.returncode != 0:
        sys.exit(f"{name} failed (exit {r.returncode}): {r.stdout[-500:]} {r.stderr[-500:]}")
    if name == "vorn" and json.loads(r.stdout)["exit_code"] != 0:
        sys.exit("vorn reported a failure: " + r.stdout[-500:])
    return size / 1e6 / secs, int(r.stderr.strip().splitlines()[-1])

once("vorn"); once("curl")  # warm-up (page cache)
rates = {"vorn": [], "curl": []}
peaks = {"vorn": [], "curl": []}
for i in range(runs):
    for name in (("vorn", "curl") if i % 2 == 0 else ("curl", "vorn")):
        rate, kib = once(name)
        rates[name].append(rate)
        peaks[name].append(kib)

print(f"web upload of {size} bytes (sparse file) to the fake platform on 127.0.0.1, {runs} alternating runs each")
print(f"{'tool':<6} {'median MB/s':>12} {'min':>8} {'max':>8} {'peak RSS MiB':>13}")
for name in ("vorn", "curl"):
    r = rates[name]
    print(f"{name:<6} {statistics.median(r):>12.1f} {min(r):>8.1f} {max(r):>8.1f} {max(peaks[name]) / 1024:>13.1f}")
ratio = statistics.median(rates["vorn"]) / statistics.median(rates["curl"])
print(f"\nvorn / curl rate: {ratio:.2f}x (goal >= 0.8x); vorn peak RSS {max(peaks['vorn']) / 1024:.1f} MiB "
      f"(goal: flat, far below the file's size)")
PY

# The fake's log: every upload arrived chunked, with the file part whole.
kill "$fake_pid"
wait "$fake_pid" 2>/dev/null || true
fake_pid=
python3 - "$work/requests.ndjson" "$bytes" <<'PY'
import hashlib, json, sys
log, size = sys.argv[1], int(sys.argv[2])
h = hashlib.sha256()
block = bytes(1 << 20)
for _ in range(size >> 20):
    h.update(block)
h.update(bytes(size % (1 << 20)))
want = h.hexdigest()
uploads = [json.loads(l) for l in open(log) if '"/api/data/file/upload/local/other"' in l]
bad = [u for u in uploads if not u["chunked"] or u["parts"][-1]["size"] != size or u["parts"][-1]["sha256"] != want]
print(f"fake platform: {len(uploads)} uploads, all chunked with the whole file (size and SHA-256): {not bad}")
if bad:
    sys.exit(1)
PY
