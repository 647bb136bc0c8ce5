#!/usr/bin/env bash
# Measures the local-file uploads against curl sending the same bytes to the
# same server on 127.0.0.1, in alternating runs, with a large sparse file
# (2 GiB by default):
#   web: `vorn data upload --type web` (one chunked multipart request) beside
#        curl posting the same form, chunked;
#   oss: `vorn data upload --type oss` (balance, credentials and registration
#        from the platform; the object in 20 MiB parts by 3 workers into the
#        object store) beside curl PUTting the file to the same store in one
#        request, and beside three curls each uploading a third of it as one
#        part of a multipart upload at the same time (bench/curl_parts.sh; the
#        parts are sparse files like the source). The peak memory of the three
#        curls is that of the largest.
# The platform and the object store are bench/upload_sink, a server that
# keeps up with any client, so that the rates are the clients' own: it reads
# each body in 1 MiB pieces and discards it, counting its bytes and zero
# bytes (the sparse source reads as zeros). It checks no signature; vorn signs
# anyway. (The fakes of the tests hash every byte behind 4 KiB reads: curl
# reached a fifth of its rate into them.)
# vorn runs with the command history on, as users run it.
# Prints the median rate (MB/s, 10^6 bytes), the peak memory of each and the
# ratios (bench/compare_rates.py), the processor time the server spent per
# byte, then checks from the server's log that every upload carried the whole
# file (its size, all of it zeros); no pass/fail on figures.
#   bench/upload.sh web|oss [runs (default 3)] [bytes (default 2147483648)]
# The build tree is $BENCH_BUILD_DIR, else build-tests, else build (see
# bench/lib.sh); BENCH_VORN names another vorn (a build to compare with).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
mode=${1:-web}
runs=${2:-3}
bytes=${3:-2147483648}
[[ "$mode" == web || "$mode" == oss ]] || { echo "usage: bench/upload.sh web|oss [runs] [bytes]" >&2; exit 2; }
bench_build vorn upload_sink

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

start() {  # start NAME COMMAND...: runs a server; sets port
  mkfifo "$work/$1.fifo"
  "${@:2}" >"$work/$1.fifo" &
  pids+=($!)
  read -r port <"$work/$1.fifo"
}
stop_all() {  # the servers write their logs when they end
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  pids=()
}

start store "$bdir/bench/upload_sink" --store --log "$work/store.ndjson"
store_url="http://127.0.0.1:$port"
store_pid=${pids[-1]}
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
start platform "$bdir/bench/upload_sink" --rules "$work/rules.json" --log "$work/platform.ndjson"
base="http://127.0.0.1:$port"
platform_pid=${pids[-1]}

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
vorn=("${BENCH_VORN:-$bdir/vorn}" data upload --type "$mode" -p "$src" -t /Files/RawData --output json)
if [[ "$mode" == web ]]; then
  bench/compare_rates.py --goal ">= 0.95x" --cpu-goal "<= 1.3x" --memory-goal "<= 16 MiB" \
    "$runs" "$bytes" "web upload of $bytes bytes (sparse file) to bench/upload_sink" \
    "${vorn[@]}" -- curl -sS --fail -o /dev/null -H "Transfer-Encoding: chunked" -H "X-Domain-Code: P1" \
    -H "X-Domain-Type: 21" -H "X-Zone: ve" -H "X-Client-App: vorn-cloud-cli" -H "X-Access-Token: tok" \
    -F projectId=P1 -F menuId=d1 -F virtualPath=/Files/RawData -F taskId=00000000000000000000000000000000 \
    -F zone=ve -F "fileList=@$src;type=application/octet-stream" "$base/api/data/file/upload/local/other"
else
  third=$((bytes / 3))
  truncate -s "$third" "$work/part1" "$work/part2"
  truncate -s "$((bytes - 2 * third))" "$work/part3"
  bench/compare_rates.py --names vorn,curl,curl-3-parts "$runs" "$bytes" \
    "object-store upload of $bytes bytes (sparse file) to bench/upload_sink --store" \
    "${vorn[@]}" -- curl -sS --fail -o /dev/null -H "Expect:" -T "$src" "$store_url/bkt/curl/big.bin" \
    -- bench/curl_parts.sh "$store_url/bkt/curl3/big.bin" "$work/part1" "$work/part2" "$work/part3"
fi

cpu_seconds() {  # the processor time (user and system) a process has used so far
  awk -v hz="$(getconf CLK_TCK)" '{printf "%.2f", ($14 + $15) / hz}' "/proc/$1/stat"
}
if [[ "$mode" == web ]]; then server_cpu=$(cpu_seconds "$platform_pid"); else server_cpu=$(cpu_seconds "$store_pid"); fi
stop_all
python3 - "$mode" "$work" "$bytes" "$((runs + 1))" "$server_cpu" <<'PY'
import json, sys
mode, work, size, runs, cpu = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5])
log = [json.loads(l) for l in open(work + ("/platform.ndjson" if mode == "web" else "/store.ndjson"))]
received = sum(r["body_size"] for r in log)
print(f"server: bench/upload_sink{'' if mode == 'web' else ' --store'}, discarding the bodies: {received / 1e6:.0f} MB "
      f"in {cpu:.2f} s of its processor time, {received / 1e6 / max(cpu, 0.01):.0f} MB per processor second")
whole = lambda r, extra=0: r["body_zeros"] == size and size <= r["body_size"] <= size + extra
if mode == "web":
    uploads = [r for r in log if r["path"] == "/api/data/file/upload/local/other"]
    # The form's fields and boundaries hold no zero byte: the zeros are the file's.
    ok = len(uploads) == 2 * runs and all(u["chunked"] and u["status"] == 200 and whole(u, 65536) for u in uploads)
    print(f"server: {len(uploads)} uploads, all chunked with the whole file (its size in zeros): {ok}")
else:
    ops = lambda op, curl3: [r for r in log if r["op"] == op and r["status"] == 200
                             and r["path"].startswith("/bkt/curl3/") == curl3]
    puts = ops("PutObject", False)
    ok = len(puts) == runs and all(whole(p) for p in puts)
    for who, curl3 in (("vorn", False), ("three curls", True)):
        parts, done = ops("UploadPart", curl3), ops("CompleteMultipartUpload", curl3)
        ok = ok and len(done) == runs and all(p["body_zeros"] == p["body_size"] for p in parts)
        ok = ok and sum(p["body_size"] for p in parts) == runs * size
        print(f"server: {len(done)} multipart uploads of {len(parts)} parts ({who})")
    print(f"server: {len(puts)} single puts (curl); every upload whole (its size in zeros): {ok}")
sys.exit(0 if ok else 1)
PY
