#!/usr/bin/env bash
# Peak memory and instruction counts of vorn on large answers:
#   - data ls of one page of 10,000 full file records (about 14 MB of JSON);
#   - workflow ls --all over 5,000 workflows (five pages of 1,000) as a
#     table, as JSON and as NDJSON (goal: a peak of at most 24 MiB in each);
#   - image ls of an answer at the client's 64 MiB limit made of tiny records
#     (gzipped on the wire, as a server would send it);
#   - data ls of an answer that carries, beside its one record, an object of
#     200,000 members (BENCH_MEMBERS) that the command ignores: as it is, with
#     one name repeated at its end, with a member `1e-400` (a number our own
#     reader leaves to the library reader), with both, and with `1e-400` and
#     a file name in Latin-1 (the library reader reads a mended copy);
#   - data ls of an answer that carries an ignored object of 100,000 members
#     (BENCH_NAMES) named by bench/colliding_names: plain names, and names
#     chosen so that the unseeded std::hash puts them all into a few slots of
#     a table of positions (goal: within 2x the time of the plain names), on
#     our own reader and, with a member `1e-400`, on the library reader.
# The object rows give CPU and wall seconds instead of instructions, within
# BENCH_LIMIT seconds of CPU (default 600; a run cut off there ends by a
# signal, exit code above 128).
# Each row: exit code, peak RSS (/usr/bin/time -v), the answer's size, and,
# unless BENCH_NO_CALLGRIND is set, the instructions (callgrind) with the
# share of the table drawing. BENCH_KEEP_PROFILES names a folder that keeps
# the callgrind profiles. Every run gets at most 2 GiB of address space.
# vorn runs with the command history off (history_enabled: false): the rows
# measure reading and showing the answers, not the recording of the command.
#   bench/json_decode.sh [build dir]
# The build tree is the one given, else $BENCH_BUILD_DIR, else build-tests,
# else build (see bench/lib.sh); its vorn and fake_platform are brought up
# to date first. BENCH_VORN and BENCH_FAKE name other binaries (a build to
# compare with).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
BENCH_BUILD_DIR=${1:-${BENCH_BUILD_DIR:-}} bench_build vorn fake_platform colliding_names
vorn=${BENCH_VORN:-$bdir/vorn}
fake=${BENCH_FAKE:-$bdir/tests/fake_platform}

work=$(mktemp -d)
fake_pid=""
cleanup() {
  [ -n "$fake_pid" ] && kill "$fake_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

python3 - "$work" <<'PY'
import gzip, json, sys
work = sys.argv[1]
extras = ["sampleId", "sampleNum", "sampleName", "omicsType", "species", "tissue", "sampleType",
          "sampleIntegrity", "resultNote", "dyeType", "snId", "chipCategory", "chipSpecs", "productKit",
          "cbLength", "cbStart", "barcodeLen", "umiLen", "barcodeStart", "umiStartPos", "umiLocation",
          "readLen", "fastqType", "splitCount", "libraryType", "libraryNum", "subLibraryNum", "slide",
          "lane", "barcode", "basicQualityValue", "q30", "q20", "readNum", "baseNum", "estErr",
          "sequenceType", "sequencePlatform", "seqDownTime", "experimentProcess", "isMicroscopeFile",
          "qcResultFile", "imageToolType", "iprVersion", "manufacture", "stitchedImage", "imageQcVersion",
          "trackCrossQcPassFlag", "miravResepSwitch", "processId", "processVersion", "refrenece",
          "taskId", "pid", "deliveryTime", "memo", "menuLabel", "canRead", "canWrite", "readAuth",
          "writeAuth", "readPermission", "writePermission", "operateAuth"]

def record(i):
    name = "sample_%d_R1.fastq.gz" % i
    r = {"id": "id-%d" % i, "parentId": "parent", "metadataParentId": "mp", "name": name, "menuName": "",
         "searchName": name, "dataType": 1 if i % 10 == 0 else 0, "fileSize": 1000003 * i,
         "createTime": "2024-05-06 07:08:09", "creator": "user", "path": "/Files/run/" + name,
         "menuPath": "/Files/run", "systemType": "0", "sequence": str(i)}
    for k in extras:
        r[k] = "v%d" % (i % 97)
    return r

page = json.dumps({"code": 0, "data": {"total": 10000, "records": [record(i) for i in range(10000)]}},
                  separators=(",", ":"))
open(work + "/data_page.json", "w").write(page)

def workflow(i):
    return {"id": "wf-%06d" % i, "name": "workflow_%d" % i, "user_name": "alice",
            "create_at": "2024-05-06T07:08:09Z", "update_at": "2024-05-07T07:08:09Z",
            "project": "P1", "workflow_type": "WDL", "status": "active", "is_edit": "1",
            "intro": "Aligns reads and calls variants for sample set %d" % i,
            "tags": ["wgs", "align"], "version_count": 0}

rules = [{"method": "POST", "path": "/api/data/file/meta/query", "body": page}]
for p in range(5):
    body = json.dumps({"count": 5000, "workflow_list": [workflow(p * 1000 + i) for i in range(1000)]},
                      separators=(",", ":"))
    rules.append({"method": "GET", "path": "/workflow/api/v1/workflows/", "query": {"offset": str(p * 1000)},
                  "body": body})

# Tiny records up to just below the 64 MiB limit, sent gzipped.
head, tail = '{"code":0,"data":{"total":1,"record":[', ']}}'
n = (64 * 1024 * 1024 - len(head) - len(tail) - 16) // 3
tiny = head + ",".join(["{}"] * n) + tail
packed = gzip.compress(tiny.encode(), 9)
open(work + "/tiny.gz", "wb").write(packed)
rules.append({"method": "GET", "path": "/mirabook/api/vorn/image/list", "body_file": work + "/tiny.gz",
              "headers": {"Content-Encoding": "gzip"}})
json.dump(rules, open(work + "/rules.json", "w"))
wf = sum(len(r["body"]) for r in rules[1:6])
open(work + "/sizes", "w").write("%d %d %d\n" % (len(page), wf, len(tiny)))
print("answers: data page %d bytes; workflow pages %d bytes; tiny records %d bytes, %d gzipped" % (
    len(page), wf, len(tiny), len(packed)))
PY

# The answers of the object rows, each served when the query names its case.
python3 - "$work" "${BENCH_MEMBERS:-200000}" <<'PY'
import json, sys
work, members = sys.argv[1], int(sys.argv[2])
record = ('{"id":"f1","name":"%s","searchName":"%s","dataType":0,"fileSize":"1024",'
          '"createTime":"2024-05-06 07:08:09","menuPath":"/Files"}')
big = ",".join('"m%06d":%d' % (i, i) for i in range(members))
cases = {
    "objects_plain": (big, "sample.fq"),
    "objects_repeat": (big + ',"m000005":"again"', "sample.fq"),
    "objects_tiny": (big + ',"tiny":1e-400', "sample.fq"),
    "objects_both": (big + ',"tiny":1e-400,"m000005":"again"', "sample.fq"),
    "objects_legacy": (big + ',"tiny":1e-400', "caf\xe9.fq"),
}
rules = json.load(open(work + "/rules.json"))
for case, (members_text, name) in cases.items():
    body = '{"code":0,"data":{"total":1,"records":[' + record % (name, name) + ']},"extra":{' + members_text + '}}'
    # Latin-1 keeps the name's one byte as it is: not UTF-8.
    open("%s/%s.json" % (work, case), "wb").write(body.encode("latin-1"))
    # The last rule that matches answers: these come before the plain data ls rule.
    rules.append({"method": "POST", "path": "/api/data/file/meta/query", "body_has": '"%s"' % case,
                  "body_file": "%s/%s.json" % (work, case)})
json.dump(rules, open(work + "/rules.json", "w"))
open(work + "/members", "w").write("{:,}".format(members))
print("answers: %d members, %d bytes" % (members, len(open(work + "/objects_plain.json", "rb").read())))
PY

# The answers of the chosen-name rows: the same object with plain names and
# with names that collide.
names=${BENCH_NAMES:-100000}
"$bdir/bench/colliding_names" "$names" plain >"$work/names_plain.txt"
"$bdir/bench/colliding_names" "$names" >"$work/names_colliding.txt"
python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
record = ('{"id":"f1","name":"sample.fq","searchName":"sample.fq","dataType":0,"fileSize":"1024",'
          '"createTime":"2024-05-06 07:08:09","menuPath":"/Files"}')
rules = json.load(open(work + "/rules.json"))
for kind in ("plain", "colliding"):
    names = open("%s/names_%s.txt" % (work, kind)).read().split()
    members = ",".join('"%s":%d' % (n, i) for i, n in enumerate(names))
    for case, tail in (("names_" + kind, ""), ("names_%s_library" % kind, ',"tiny":1e-400')):
        body = '{"code":0,"data":{"total":1,"records":[' + record + ']},"extra":{' + members + tail + '}}'
        open("%s/%s.json" % (work, case), "w").write(body)
        rules.append({"method": "POST", "path": "/api/data/file/meta/query", "body_has": '"%s"' % case,
                      "body_file": "%s/%s.json" % (work, case)})
json.dump(rules, open(work + "/rules.json", "w"))
print("answers: %d chosen names, %d bytes" % (len(names), len(body)))
PY

mkfifo "$work/port.fifo"
"$fake" --rules "$work/rules.json" >"$work/port.fifo" &
fake_pid=$!
read -r port <"$work/port.fifo"

export HOME="$work/home"
mkdir -p "$HOME/.vorn"
chmod 700 "$HOME/.vorn"
export LC_ALL=C.UTF-8 DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
printf 'base_url: http://127.0.0.1:%s\nencrypt: false\nhistory_enabled: false\ncurrent_project: P1\ncurrent_region: bj\ndata_cwd: /Files\n' "$port" >"$HOME/.vorn/config.yaml"
printf "token: '{\"access_token\":\"tok\",\"expires_at\":\"9999-12-31T23:59:59Z\"}'\n" >>"$HOME/.vorn/config.yaml"
chmod 600 "$HOME/.vorn/config.yaml"

row() {  # row NAME ANSWER_BYTES vorn-args...
  local name=$1 bytes=$2
  shift 2
  local rc=0
  # At most 2 GiB of address space: a build that would take more aborts
  # instead of crowding the machine.
  (ulimit -v 2097152 && exec /usr/bin/time -v -o "$work/time.txt" "$vorn" "$@") >"$work/out.txt" 2>"$work/err.txt" ||
    rc=$?
  local kb
  kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
  printf '%-28s exit %-3s peak RSS %7.1f MiB (%.1fx the answer)' "$name" "$rc" "$(awk -v k="$kb" 'BEGIN { print k / 1024 }')" \
    "$(awk -v k="$kb" -v b="$bytes" 'BEGIN { print k * 1024 / b }')"
  [ "$rc" = 0 ] || printf ' [%s]' "$(head -c 160 "$work/err.txt" | tr '\n' ' ')"
  if [ -z "${BENCH_NO_CALLGRIND:-}" ] && [ "$rc" -lt 128 ]; then
    valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$vorn" "$@" >/dev/null 2>&1 || true
    [ -n "${BENCH_KEEP_PROFILES:-}" ] && cp "$work/cg.out" "$BENCH_KEEP_PROFILES/$(echo "$name" | tr -c 'a-z0-9\n' '_').cg"
    local total table
    total=$(callgrind_annotate "$work/cg.out" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}')
    table=$(callgrind_annotate --inclusive=yes "$work/cg.out" 2>/dev/null |
      awk '/RenderListTable|RenderTable\(/ && !done {gsub(",", "", $1); print $1; done = 1}')
    printf ', %s M instructions' "$((total / 1000000))"
    [ -n "$table" ] && printf ' (table drawing %s%%)' "$((table * 100 / total))"
  fi
  printf '\n'
}

read -r data_bytes wf_bytes tiny_bytes <"$work/sizes"
echo "vorn runs with the command history off"
row "data ls (10,000 records)" "$data_bytes" data ls
row "workflow ls --all (5,000)" "$wf_bytes" workflow ls --all
row "  the same, --output json" "$wf_bytes" workflow ls --all --output json
row "  the same, --output ndjson" "$wf_bytes" workflow ls --all --output ndjson
echo "  (goal for workflow ls --all: a peak of at most 24 MiB in every format)"
row "image ls (64 MiB tiny)" "$tiny_bytes" image ls

timed_row() {  # timed_row NAME CASE: data ls of the answer of CASE; its CPU seconds in $work/cpu
  local name=$1 case=$2 rc=0
  # No instruction counts here: a build that is slow on these answers would
  # take hours under callgrind.
  (ulimit -v 2097152 -t "${BENCH_LIMIT:-600}" &&
    exec /usr/bin/time -v -o "$work/time.txt" "$vorn" data ls "/Files/$case" --output json) \
    >"$work/out.txt" 2>"$work/err.txt" || rc=$?
  awk -F': ' -v name="$name" -v rc="$rc" '
    /User time/ {user = $2} /System time/ {sys = $2} /Maximum resident set size/ {kb = $2}
    /Elapsed \(wall clock\)/ {n = split($2, t, ":"); wall = 0; for (i = 1; i <= n; i++) wall = wall * 60 + t[i]}
    END {printf "%-38s exit %-3s CPU %8.2f s  wall %8.2f s  peak RSS %7.1f MiB", name, rc, user + sys, wall, kb / 1024}
  ' "$work/time.txt"
  awk -F': ' '/User time/ {user = $2} /System time/ {sys = $2} END {print user + sys}' "$work/time.txt" >"$work/cpu"
  [ "$rc" = 0 ] || printf ' [%s]' "$( (head -c 160 "$work/err.txt"; grep -o '"error": *"[^"]*"' "$work/out.txt" | head -n 1) | tr '\n' ' ')"
  printf '\n'
}

m="$(cat "$work/members") members"
timed_row "$m" objects_plain
timed_row "$m, a repeated name" objects_repeat
timed_row "$m, 1e-400" objects_tiny
timed_row "$m, both" objects_both
timed_row "$m, 1e-400, Latin-1 name" objects_legacy

ratio() {  # ratio PLAIN_SECONDS: the last row's CPU time over it
  awk -v a="$(cat "$work/cpu")" -v b="$1" 'BEGIN { printf "  chosen names / plain names: %.2fx (goal: at most 2x)\n", (b > 0 ? a / b : 0) }'
}
n=$(echo "$names" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta')
timed_row "$n plain names" names_plain
plain_cpu=$(cat "$work/cpu")
timed_row "$n chosen names" names_colliding
ratio "$plain_cpu"
timed_row "$n plain names, 1e-400" names_plain_library
plain_cpu=$(cat "$work/cpu")
timed_row "$n chosen names, 1e-400" names_colliding_library
ratio "$plain_cpu"
