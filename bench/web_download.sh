#!/usr/bin/env bash
# Measures the web download: the standalone fake platform serves one large
# generated file on 127.0.0.1 (209,715,199 bytes by default, the most a web
# download writes: the web method takes files below 200 MiB only), fetched
# in alternating runs by `vorn data download -T web` and by curl with the
# same URL and headers. Prints the median rate (MB/s, 10^6 bytes) and peak
# memory of each and the goal ratios; no pass/fail.
#   bench/web_download.sh [runs (default 5)] [bytes (default 209715199)]
#
# The file's record reports its true size; a larger size fails in vorn by
# design.
#
# vorn runs with the command history on, as users run it. The build tree is
# $BENCH_BUILD_DIR, else build-tests, else build (see bench/lib.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
runs=${1:-5}
bytes=${2:-209715199}
bench_build vorn fake_platform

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
    {"id":"f1","name":"big.bin","dataType":0,"fileSize":"$bytes","menuPath":"/Files"}]}}},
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
  printf 'base_url: %s\nencrypt: false\ncurrent_project: P1\ncurrent_region: bj\n' "$base"
  printf "token: '{\"access_token\":\"tok\",\"expires_at\":\"9999-12-31T23:59:59Z\"}'\n"
} >"$HOME/.vorn/config.yaml"
chmod 600 "$HOME/.vorn/config.yaml"

url="$base/api/data/file/downloadFile?id=f1&projectId=P1&zone=bj"
bench/compare_rates.py --out "vorn=$work/vorn/big.bin" --out "curl=$work/curl.bin" \
  --goal ">= 0.95x" --memory-goal "<= 16 MiB" \
  "$runs" "$bytes" "web download of $bytes bytes from the fake platform on 127.0.0.1" \
  "$bdir/vorn" data download -T web -p /Files/big.bin -t "$work/vorn" --output json -- \
  curl -sS --fail -o "$work/curl.bin" -H "X-Domain-Code: P1" -H "X-Domain-Type: 21" -H "X-Zone: bj" \
  -H "X-Client-App: vorn-cloud-cli" -H "X-Access-Token: tok" "$url"
