#!/usr/bin/env bash
# A multipart upload to the fake object store as a curl user sends one in
# parallel: creates the upload, PUTs every part file at once (one curl each)
# and completes the upload with the parts' ETags. Used by bench/upload.sh.
#   bench/curl_parts.sh OBJECT_URL PART_FILE...
set -euo pipefail
url=$1
shift

encode() {  # percent-encodes everything but unreserved characters
  local s=$1 out= c i
  for ((i = 0; i < ${#s}; i++)); do
    c=${s:i:1}
    case $c in
      [A-Za-z0-9._~-]) out+=$c ;;
      *) out+=$(printf '%%%02X' "'$c") ;;
    esac
  done
  printf '%s' "$out"
}

answer=$(curl -sS --fail -X POST -d '' "$url?uploads")
id=$(printf '%s' "$answer" | sed -n 's/.*"UploadId":"\([^"]*\)".*/\1/p')
[ -n "$id" ] || { echo "no upload id in: $answer" >&2; exit 1; }
id=$(encode "$id")

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
pids=()
n=0
for part in "$@"; do
  n=$((n + 1))
  curl -sS --fail -o /dev/null -H "Expect:" -w '%header{etag}' -T "$part" \
    "$url?partNumber=$n&uploadId=$id" >"$dir/$n" &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done

body='{"Parts":['
for ((i = 1; i <= n; i++)); do
  etag=$(cat "$dir/$i")
  [ "$i" -eq 1 ] || body+=','
  body+="{\"PartNumber\":$i,\"ETag\":\"${etag//\"/\\\"}\"}"
done
body+=']}'
curl -sS --fail -o /dev/null -X POST --data-binary "$body" "$url?uploadId=$id"
