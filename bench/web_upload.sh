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

src="$work/big.bin"
truncate -s "$bytes" "$src"
want=$(head -c "$bytes" /dev/zero | sha256sum | cut -d" " -f1)  # the sparse file reads as zeros
bench/compare_rates.py "$runs" "$bytes" \
  "web upload of $bytes bytes (sparse file) to the fake platform on 127.0.0.1" \
  "$bdir/vorn" data upload --type web -p "$src" -t /Files/RawData --output json -- \
  curl -sS --fail -o /dev/null \
     -H "Transfer-Encoding: chunked" -H "X-Domain-Code: P1" -H "X-Domain-Type: 21" -H "X-Zone: bj" \
     -H "X-Client-App: vorn-cloud-cli" -H "X-Access-Token: tok" -F projectId=P1 -F menuId=d1 \
     -F virtualPath=/Files/RawData -F taskId=00000000000000000000000000000000 -F zone=bj \
     -F "fileList=@$src;type=application/octet-stream" "$base/api/data/file/upload/local/other"

# The fake's log: every upload arrived chunked, with the file part whole.
kill "$fake_pid"
wait "$fake_pid" 2>/dev/null || true
fake_pid=
python3 - "$work/requests.ndjson" "$bytes" "$want" <<'PY'
import json, sys
log, size, want = sys.argv[1], int(sys.argv[2]), sys.argv[3]
uploads = [json.loads(l) for l in open(log) if '"/api/data/file/upload/local/other"' in l]
bad = [u for u in uploads if not u["chunked"] or u["parts"][-1]["size"] != size or u["parts"][-1]["sha256"] != want]
print(f"fake platform: {len(uploads)} uploads, all chunked with the whole file (size and SHA-256): {not bad}")
if bad:
    sys.exit(1)
PY
