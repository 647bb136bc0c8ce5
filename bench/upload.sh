#!/usr/bin/env bash
# Measures the local-file uploads against curl sending the same bytes to the
# same fake server on 127.0.0.1, in alternating runs, with a large sparse file
# (2 GiB by default):
#   web: `vorn data upload --type web` (one chunked multipart request to the
#        standalone fake platform) beside curl posting the same form, chunked;
#   oss: `vorn data upload --type oss` (balance, credentials and registration
#        from the fake platform; the object in 20 MiB parts by 3 workers into
#        the standalone fake object store) beside curl PUTting the file to the
#        same store in one request, and beside three curls each uploading a
#        third of it as one part of a multipart upload at the same time
#        (bench/curl_parts.sh; the parts are sparse files like the source).
#        The store's signature check is off for curl's sake; vorn signs
#        anyway. The peak memory of the three curls is that of the largest.
# vorn runs with the command history on, as users run it.
# Prints the median rate (MB/s, 10^6 bytes), the peak memory of each and the
# ratios (bench/compare_rates.py), then checks from the fakes' logs that every
# upload carried the whole file (size and SHA-256); no pass/fail on figures.
#   bench/upload.sh web|oss [runs (default 3)] [bytes (default 2147483648)]
# The build tree is $BENCH_BUILD_DIR, else build-tests, else build (see
# bench/lib.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
mode=${1:-web}
runs=${2:-3}
bytes=${3:-2147483648}
[[ "$mode" == web || "$mode" == oss ]] || { echo "usage: bench/upload.sh web|oss [runs] [bytes]" >&2; exit 2; }
bench_build vorn fake_platform fake_object_store

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

start() {  # start NAME COMMAND...: runs a fake server; sets port
  mkfifo "$work/$1.fifo"
  "${@:2}" >"$work/$1.fifo" &
  pids+=($!)
  read -r port <"$work/$1.fifo"
}
stop_all() {  # the fakes write their logs when they end
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  pids=()
}

start store "$bdir/tests/fake_object_store" --no-signature-check --log "$work/store.ndjson"
store_url="http://127.0.0.1:$port"
cat >"$work/rules.json" <<JSON
[{"method":"GET","path":"/api/billing/vornBillingProject/judgeBillingGroupBalance","body":{"code":0,"data":true}},
 {"method":"POST","path":"/api/data/file/meta/query",
  "body":{"code":0,"msg":"ok","data":{"total":1,"records":[
    {"id":"d1","menuName":"RawData","dataType":1,"menuPath":"/Files/RawData","parentId":"root"}]}}},
 {"method":"POST","path":"/api/data/file/upload/local/other",
  "body":{"code":0,"msg":"ok","data":{"uploadDataList":[{"flag":true,"fileName":"big.bin"}]}}},
 {"method":"POST","path":"/api/data/file/getToolsToken",
  "body":{"code":0,"data":{"accessKeyId":"AKLTfake","accessKeySecret":"fake/secret+key","stsToken":"fake-sts-token",
    "bucket":"bkt","key":"u/webUpload/2024/S01/","region":"cn-fake","prefix":"bkt","endpoint":"$store_url"}}},
 {"method":"POST","path":"/api/data/file/upload/oss/other","body":{"code":0,"data":null}}]
JSON
start platform "$bdir/tests/fake_platform" --rules "$work/rules.json" --log "$work/platform.ndjson"
base="http://127.0.0.1:$port"

export HOME="$work/home"
mkdir -p "$HOME/.vorn"
chmod 700 "$HOME/.vorn"
export LC_ALL=C.UTF-8 DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
{
  printf 'base_url: %s\nencrypt: false\ncurrent_project: P1\n' "$base"
  printf 'current_region: VORN-North2\nlang: en\n'
  printf "token: '{\"access_token\":\"tok\",\"expires_at\":\"9999-12-31T23:59:59Z\"}'\n"
} >"$HOME/.vorn/config.yaml"
chmod 600 "$HOME/.vorn/config.yaml"

src="$work/big.bin"
truncate -s "$bytes" "$src"
want=$(head -c "$bytes" /dev/zero | sha256sum | cut -d" " -f1)  # the sparse file reads as zeros
vorn=("$bdir/vorn" data upload --type "$mode" -p "$src" -t /Files/RawData --output json)
if [[ "$mode" == web ]]; then
  bench/compare_rates.py --goal ">= 0.95x" --cpu-goal "<= 1.3x" --memory-goal "<= 16 MiB" \
    "$runs" "$bytes" "web upload of $bytes bytes (sparse file) to the fake platform" \
    "${vorn[@]}" -- curl -sS --fail -o /dev/null -H "Transfer-Encoding: chunked" -H "X-Domain-Code: P1" \
    -H "X-Domain-Type: 21" -H "X-Zone: ve" -H "X-Client-App: vorn-cloud-cli" -H "X-Access-Token: tok" \
    -F projectId=P1 -F menuId=d1 -F virtualPath=/Files/RawData -F taskId=00000000000000000000000000000000 \
    -F zone=ve -F "fileList=@$src;type=application/octet-stream" "$base/api/data/file/upload/local/other"
else
  third=$((bytes / 3))
  truncate -s "$third" "$work/part1" "$work/part2"
  truncate -s "$((bytes - 2 * third))" "$work/part3"
  bench/compare_rates.py --names vorn,curl,curl-3-parts "$runs" "$bytes" \
    "object-store upload of $bytes bytes (sparse file) to the fake store" \
    "${vorn[@]}" -- curl -sS --fail -o /dev/null -H "Expect:" -T "$src" "$store_url/bkt/curl/big.bin" \
    -- bench/curl_parts.sh "$store_url/bkt/curl3/big.bin" "$work/part1" "$work/part2" "$work/part3"
fi

stop_all
python3 - "$mode" "$work" "$bytes" "$((runs + 1))" "$want" <<'PY'
import json, sys
mode, work, size, runs, want = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
if mode == "web":
    log = [json.loads(l) for l in open(work + "/platform.ndjson")]
    uploads = [r for r in log if r["path"] == "/api/data/file/upload/local/other"]
    ok = len(uploads) == 2 * runs and all(
        u["chunked"] and u["parts"][-1]["size"] == size and u["parts"][-1]["sha256"] == want for u in uploads)
    print(f"fake platform: {len(uploads)} uploads, all chunked with the whole file (size and SHA-256): {ok}")
else:
    log = [json.loads(l) for l in open(work + "/store.ndjson")]
    ops = lambda op, curl3: [r for r in log if r["op"] == op and r["status"] == 200
                             and r["path"].startswith("/bkt/curl3/") == curl3]
    puts = ops("PutObject", False)
    ok = len(puts) == runs and all(p["body_size"] == size and p["body_sha256"] == want for p in puts)
    for who, curl3 in (("vorn", False), ("three curls", True)):
        parts, done = ops("UploadPart", curl3), ops("CompleteMultipartUpload", curl3)
        ok = ok and len(done) == runs and sum(p["body_size"] for p in parts) == runs * size
        print(f"fake store: {len(done)} multipart uploads of {len(parts)} parts ({who})")
    print(f"fake store: {len(puts)} single puts (curl); sizes and hashes right: {ok}")
sys.exit(0 if ok else 1)
PY
