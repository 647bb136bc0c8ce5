#!/usr/bin/env bash
# Measures the direct object-store upload: a large sparse local file (2 GiB by
# default) through `vorn data upload --type oss` (balance check, credentials
# and registration from the standalone fake platform, the object written in
# 20 MiB parts by 3 workers into the standalone fake object store) beside curl
# PUTting the same file to the same store in one request (the store's
# signature check is off for curl's sake; vorn signs anyway). Runs alternate.
# Prints the median rate (MB/s, 10^6 bytes), the peak memory of each and the
# ratio, then checks the store's log (sizes, and the SHA-256 of curl's puts);
# no pass/fail on the figures.
#   bench/oss_upload.sh [runs (default 3)] [bytes (default 2147483648)]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
bytes=${2:-2147483648}
# BENCH_BUILD_DIR reuses an optimised build tree instead of build-bench (Release).
bdir=${BENCH_BUILD_DIR:-build-bench}

[ -n "${BENCH_BUILD_DIR:-}" ] || cmake -S . -B "$bdir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=ON >/dev/null
cmake --build "$bdir" --target vorn fake_platform fake_object_store >/dev/null

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

start() {  # start NAME COMMAND...: runs a fake, sets port
  mkfifo "$work/$1.fifo"
  "${@:2}" >"$work/$1.fifo" &
  pids+=($!)
  read -r port <"$work/$1.fifo"
}

start store "$bdir/tests/fake_object_store" --no-signature-check --log "$work/store.ndjson"
store_url="http://127.0.0.1:$port"
store_pid=${pids[-1]}

cat >"$work/rules.json" <<JSON
[{"method":"GET","path":"/api/billing/vornBillingProject/judgeBillingGroupBalance","body":{"code":0,"data":true}},
 {"method":"POST","path":"/api/data/file/meta/query",
  "body":{"code":0,"msg":"ok","data":{"total":1,"records":[
    {"id":"d1","menuName":"RawData","dataType":1,"menuPath":"/Files/RawData","parentId":"root"}]}}},
 {"method":"POST","path":"/api/data/file/getToolsToken",
  "body":{"code":0,"data":{"accessKeyId":"AKLTfake","accessKeySecret":"fake/secret+key","stsToken":"fake-sts-token",
    "bucket":"bkt","key":"u/webUpload/2024/S01/","region":"cn-fake","prefix":"bkt","endpoint":"$store_url"}}},
 {"method":"POST","path":"/api/data/file/upload/oss/other","body":{"code":0,"data":null}}]
JSON
start platform "$bdir/tests/fake_platform" --rules "$work/rules.json"
base="http://127.0.0.1:$port"

export HOME="$work/home"
mkdir -p "$HOME/.vorn"
chmod 700 "$HOME/.vorn"
export LC_ALL=C.UTF-8 DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
{
  printf 'base_url: %s\nencrypt: false\nhistory_enabled: false\ncurrent_project: P1\n' "$base"
  printf 'current_region: VORN-North2\nlang: en\n'
  printf "token: '{\"access_token\":\"tok\",\"expires_at\":\"9999-12-31T23:59:59Z\"}'\n"
} >"$HOME/.vorn/config.yaml"
chmod 600 "$HOME/.vorn/config.yaml"

src="$work/big.bin"
truncate -s "$bytes" "$src"
want=$(head -c "$bytes" /dev/zero | sha256sum | cut -d" " -f1)  # the sparse file reads as zeros
bench/compare_rates.py "$runs" "$bytes" \
  "object-store upload of $bytes bytes (sparse file) to the fake store on 127.0.0.1" \
  "$bdir/vorn" data upload --type oss -p "$src" -t /Files/RawData --output json -- \
  curl -sS --fail -o /dev/null -H "Expect:" -T "$src" "$store_url/bkt/curl/big.bin"

# The store's log: every vorn upload sent the whole file in parts (all signed),
# every curl put the whole file.
kill "$store_pid"
wait "$store_pid" 2>/dev/null || true
python3 - "$work/store.ndjson" "$bytes" "$runs" "$want" <<'PY'
import json, sys
log, size, runs, want = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]) + 1, sys.argv[4]
reqs = [json.loads(l) for l in open(log)]
parts = [r for r in reqs if r["op"] == "UploadPart" and r["status"] == 200]
puts = [r for r in reqs if r["op"] == "PutObject" and r["status"] == 200]
completed = [r for r in reqs if r["op"] == "CompleteMultipartUpload" and r["status"] == 200]
ok = (len(completed) == runs and sum(p["body_size"] for p in parts) == runs * size and len(puts) == runs
      and all(p["body_size"] == size and p["body_sha256"] == want for p in puts))
print(f"fake store: {len(completed)} multipart uploads of {len(parts)} parts, {len(puts)} single puts, "
      f"sizes and hashes right: {ok}")
sys.exit(0 if ok else 1)
PY
