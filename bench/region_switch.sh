#!/usr/bin/env bash
# Times `vorn region switch <region> --output json` (one platform call and one
# configuration save) against curl fetching the same endpoint from the same
# fake platform, over many alternated runs timed by one Python process;
# prints the medians, their ratio, the median start of a process (/bin/true)
# beside them and the peak memory of one run of each.
#
#   bench/region_switch.sh
#   RUNS=200 bench/region_switch.sh
#   BENCH_BUILD_DIR=build-release bench/region_switch.sh   # another build tree
# The build tree is $BENCH_BUILD_DIR, else build-tests, else build (see
# bench/lib.sh). vorn runs with the command history on, as users run it.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
RUNS="${RUNS:-100}"
cd "$ROOT"
. bench/lib.sh
bench_build vorn fake_platform
BUILD_DIR=$bdir
VORN="$BUILD_DIR/vorn"
FAKE="$BUILD_DIR/tests/fake_platform"
[[ -x "$VORN" && -x "$FAKE" ]] || { echo "missing $VORN or $FAKE" >&2; exit 1; }

WORK="$(mktemp -d /tmp/vorn-bench-XXXXXX)"
FAKE_PID=""
cleanup() {
  if [[ -n "$FAKE_PID" ]]; then kill "$FAKE_PID" 2>/dev/null || true; wait "$FAKE_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

cat >"$WORK/rules.json" <<'JSON'
[{"method":"GET","path":"/api/project/vornProject/userPageProjects",
  "body":{"code":0,"msg":"ok","data":{"records":[{"code":"proj-1","name":"Bench","zone":"yq"}]}}}]
JSON

"$FAKE" --rules "$WORK/rules.json" >"$WORK/port" 2>"$WORK/fake.err" &
FAKE_PID=$!
for _ in $(seq 1 100); do [[ -s "$WORK/port" ]] && break; sleep 0.05; done
PORT="$(head -n1 "$WORK/port")"
[[ -n "$PORT" ]] || { echo "fake platform did not start" >&2; cat "$WORK/fake.err" >&2; exit 1; }
BASE="http://127.0.0.1:$PORT"

export HOME="$WORK/home"
mkdir -p "$HOME/.vorn"
chmod 700 "$HOME/.vorn"
cat >"$HOME/.vorn/config.yaml" <<YAML
base_url: $BASE
encrypt: false
lang: en
token: '{"access_token":"bench-token","expires_at":"9999-12-31T23:59:59Z"}'
current_region: 北京
available_regions: [北京, QOZ-Center]
YAML
chmod 600 "$HOME/.vorn/config.yaml"

URL="$BASE/api/project/vornProject/userPageProjects?limit=1&page=1"

# One process starts and times every sample (a clock read in the shell
# would start `date` twice per sample, far slower than the samples).
python3 - "$RUNS" "$VORN" "$URL" <<'PY'
import statistics, subprocess, sys, time
runs, vorn, url = int(sys.argv[1]), sys.argv[2], sys.argv[3]
def vorn_argv(region):
    return [vorn, "region", "switch", region, "--output", "json"]
def curl_argv(region):
    return ["curl", "-sS", "--fail", "-o", "/dev/null", "-H", "X-Client-App: vorn-cloud-cli",
            "-H", "X-Access-Token: bench-token", "-H", "X-Domain-Type: 21", "-H", "X-Zone: " + region, url]
def timed(argv):
    t = time.perf_counter()
    subprocess.run(argv, stdout=subprocess.DEVNULL, check=True)
    return (time.perf_counter() - t) * 1000
def peak_kib(argv):
    r = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                       text=True, check=True)
    return int(r.stderr.strip().splitlines()[-1])
# Warm up both (page cache, first connection).
timed(vorn_argv("bj"))
timed(curl_argv("bj"))
times = {"vorn": [], "curl": [], "true": []}
for i in range(runs):
    # Alternating regions, each tool first in turn.
    region = "yq" if i % 2 == 0 else "bj"
    order = ["vorn", "curl"] if i % 2 == 0 else ["curl", "vorn"]
    for tool in order:
        times[tool].append(timed(vorn_argv(region) if tool == "vorn" else curl_argv(region)))
    times["true"].append(timed(["/bin/true"]))
v, c, t = (statistics.median(times[k]) for k in ("vorn", "curl", "true"))
print(f"runs (each):            {runs}")
print(f"vorn region switch:     median {v:.2f} ms, peak RSS {peak_kib(vorn_argv('yq'))} KiB")
print(f"curl (same endpoint):   median {c:.2f} ms, peak RSS {peak_kib(curl_argv('yq'))} KiB")
print(f"/bin/true (a process):  median {t:.2f} ms")
print(f"ratio vorn / curl:      {v / c:.2f}")
PY

# The whole answer is read before it is checked: a reader that stops early
# would end vorn with SIGPIPE.
answer=$("$VORN" region switch bj --output json)
[[ "$answer" == *'"current_project": "proj-1"'* ]] ||
  { echo "vorn region switch did not pick the project" >&2; exit 1; }
