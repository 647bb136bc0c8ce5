#!/usr/bin/env bash
# Times `vorn region switch <region> --output json` (one platform call and one
# configuration save) against curl fetching the same endpoint from the same
# fake platform, over many alternated runs; prints the medians, their ratio and
# the peak memory of one run of each.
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
run_vorn() { "$VORN" region switch "$1" --output json >/dev/null; }
run_curl() {
  curl -sS -o /dev/null -H "X-Client-App: vorn-cloud-cli" -H "X-Access-Token: bench-token" \
    -H "X-Domain-Type: 21" -H "X-Zone: $1" "$URL"
}
now_us() { date +%s%6N; }

# Warm up both (page cache, first connection).
run_vorn bj; run_curl bj

: >"$WORK/vorn.us"; : >"$WORK/curl.us"
for i in $(seq 1 "$RUNS"); do
  if (( i % 2 )); then region=yq; else region=bj; fi
  if (( i % 2 )); then
    t0=$(now_us); run_vorn "$region"; t1=$(now_us); echo $((t1 - t0)) >>"$WORK/vorn.us"
    t0=$(now_us); run_curl "$region"; t1=$(now_us); echo $((t1 - t0)) >>"$WORK/curl.us"
  else
    t0=$(now_us); run_curl "$region"; t1=$(now_us); echo $((t1 - t0)) >>"$WORK/curl.us"
    t0=$(now_us); run_vorn "$region"; t1=$(now_us); echo $((t1 - t0)) >>"$WORK/vorn.us"
  fi
done

median() { sort -n "$1" | awk '{a[NR]=$1} END {if (NR%2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }
peak_kb() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'; }

VORN_MED=$(median "$WORK/vorn.us")
CURL_MED=$(median "$WORK/curl.us")
VORN_KB=$(peak_kb "$VORN" region switch yq --output json)
CURL_KB=$(peak_kb curl -sS -o /dev/null -H "X-Access-Token: bench-token" "$URL")

# The whole answer is read before it is checked: a reader that stops early
# would end vorn with SIGPIPE.
answer=$("$VORN" region switch bj --output json)
[[ "$answer" == *'"current_project": "proj-1"'* ]] ||
  { echo "vorn region switch did not pick the project" >&2; exit 1; }

awk -v runs="$RUNS" -v v="$VORN_MED" -v c="$CURL_MED" -v vk="$VORN_KB" -v ck="$CURL_KB" 'BEGIN {
  printf "runs (each):            %d\n", runs
  printf "vorn region switch:     median %.2f ms, peak RSS %d KiB\n", v / 1000, vk
  printf "curl (same endpoint):   median %.2f ms, peak RSS %d KiB\n", c / 1000, ck
  printf "ratio vorn / curl:      %.2f\n", v / c
}'
