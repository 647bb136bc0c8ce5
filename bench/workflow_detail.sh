#!/usr/bin/env bash
# Peak memory of the commands that read a workflow's detail, against the
# standalone fake platform: `workflow info` (table and JSON),
# `check_parameter` and `plan` on a detail of 1,000,000 and 2,000,000
# outputs, on 100,000 inputs whose descriptions and whose rules are objects
# of 600 bytes, on the fullest detail the bounds let through (100,000 inputs
# and 100,000 outputs, each side near 16 MiB of text in short strings; also
# check_parameter as JSON and NDJSON), and on an answer past 64 MiB (beside
# `workflow run`); `workflow task_info` on a task of 4,190,000 given values. Prints
# each run's exit code, peak (/usr/bin/time -v), wall time and the start of
# its error; no pass/fail.
#   bench/workflow_detail.sh [row...]   (rows whose label starts with a word given)
# The build tree is $BENCH_BUILD_DIR, else build-tests, else build (see
# bench/lib.sh); BENCH_VORN measures another vorn binary (an older build, say).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
bench_build vorn fake_platform
vorn=$(realpath "${BENCH_VORN:-$bdir/vorn}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export HOME="$work/home"
mkdir -p "$HOME/.vorn"
chmod 700 "$HOME/.vorn"
printf 'base_url: %s\nencrypt: false\nhistory_enabled: false\ncurrent_project: P1\ncurrent_region: bj\ncurrent_user: alice\n' \
  "BASE_URL" >"$HOME/.vorn/config.yaml"
printf "token: '{\"access_token\":\"tok\",\"expires_at\":\"9999-12-31T23:59:59Z\"}'\n" >>"$HOME/.vorn/config.yaml"
chmod 600 "$HOME/.vorn/config.yaml"
export LC_ALL=C.UTF-8 DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent

python3 - "$vorn" "$work" "$bdir/tests/fake_platform" "$@" <<'PY'
import json, os, re, subprocess, sys, time
vorn, work, fake_platform = sys.argv[1:4]
only = sys.argv[4:]
config = os.environ["HOME"] + "/.vorn/config.yaml"

DETAIL = "/workflow/api/v1/workflows/findWorkflowDetail/"
PERM = {"method": "GET", "path": "/api/user/vornSubjectBizPerm/getUserPermTree",
        "body": {"code": 0, "data": {"codeTree": {"project_management": {"workflow_analysis": {
            "workflow": {"detail": True}}}}}}}
BALANCE = {"method": "GET", "path": "/api/billing/vornBillingProject/listRecord",
           "body": {"code": 0, "data": [{"billing": {"balance": "100"}}]}}
NONE_PUBLIC = {"method": "GET", "path": "/api/publib/vornRes/search",
               "body": {"code": 0, "data": {"total": 0, "records": []}}}

def members(n, name, value):
    """The text of an object of n members name(i): value(i)."""
    return "{" + ",".join(f'"{name(i)}":{value(i)}' for i in range(n)) + "}"

def write(name, text):
    path = f"{work}/{name}"
    with open(path, "w") as f:
        f.write(text)
    return path, len(text)

def detail(name, inputs="{}", outputs="{}", descriptions="{}"):
    return write(name, '{"code":0,"data":{"name":"wf","version":"1","description":"d","inputs":' + inputs +
                 ',"input_desc":' + descriptions + ',"outputs":' + outputs + "}}")

def outputs(n):
    return detail(f"outputs_{n}.json", outputs=members(n, lambda i: f"main.o{i:07d}", lambda i: '"Array[File]"'))

def inputs_of_objects(where):
    """100,000 inputs whose description (or rule) is an object of 600 bytes."""
    obj = lambda i: '{"text":"' + "d" * 588 + '"}'
    name = lambda i: f"main.i{i:07d}"
    if where == "descriptions":
        return detail("object_descriptions.json", inputs=members(100000, name, lambda i: '"String?"'),
                      descriptions=members(100000, name, lambda i: '{"param_des":' + obj(i) + "}"))
    return detail("object_rules.json", inputs=members(100000, name, obj))

def fullest():
    """The fullest detail the bounds let through, of many short texts that
    each take memory of their own: 100,000 inputs with a type, a default and
    a description (16.3 MB of text), 100,000 outputs of long types (15.4 MB)."""
    name = lambda i: f"main.input_name_{10000000 + i}"
    rule = lambda i: '"Stringgggggggggggggg (optional, default = ' + "d" * 48 + ')"'
    desc = lambda i: '{"param_des":"' + "e" * 48 + '"}'
    out = lambda i: '"F' + "e" * 140 + '"'
    return detail("fullest.json", inputs=members(100000, name, rule), descriptions=members(100000, name, desc),
                  outputs=members(100000, lambda i: f"main.o{i:07d}", out))

def past_64_mib():
    head = '{"code":0,"data":{"name":"wf","version":"1","description":"'
    return write("past_64.json", head + "x" * ((64 << 20) - len(head) + 16) + '"}}')

def task(values):
    given = members(values, lambda i: f"m.{i:07d}", lambda i: "0")
    return write("task.json", '{"code":0,"data":{"taskId":"T1","status":"3","taskDetail":{"req":{"wfWorkflow":'
                 '{"inputs":{"m.0000000":"Int","m.4189999":"Int","m.x":"String"}},'
                 '"analyseParam":{"inputs":' + given + "}}}}}")

INFO = ["workflow", "info", "-n", "wf"]
CHECK = ["workflow", "check_parameter", "-n", "wf"]
READERS = [("info", INFO), ("info json", INFO + ["--output", "json"]), ("check_parameter", CHECK),
           ("plan", ["workflow", "plan", "wf"])]
EVERY_FORM = READERS + [("check_parameter json", CHECK + ["--output", "json"]),
                        ("check_parameter nd", CHECK + ["--output", "ndjson"])]
SHAPES = [
    ("outputs 1,000,000", lambda: outputs(1000000), READERS),
    ("outputs 2,000,000", lambda: outputs(2000000), READERS),
    ("descriptions 100,000 objects of 600 bytes", lambda: inputs_of_objects("descriptions"), READERS[:2]),
    ("rules 100,000 objects of 600 bytes", lambda: inputs_of_objects("rules"), READERS[:2]),
    ("fullest detail the bounds let through", fullest, EVERY_FORM),
    ("answer past 64 MiB", past_64_mib, READERS[:1] + [("run", ["workflow", "run", "-n", "wf", "-e", "S1", "-i", "x=1"])]),
]

class Fake:
    def __init__(self, rules):
        with open(f"{work}/rules.json", "w") as f:
            json.dump(rules, f)
        self.proc = subprocess.Popen([fake_platform, "--rules", f"{work}/rules.json"], stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True)
        url = "http://127.0.0.1:" + self.proc.stdout.readline().strip()
        with open(config) as f:
            text = f.read()
        with open(config, "w") as f:
            f.write(re.sub(r"^base_url: .*$", "base_url: " + url, text, flags=re.M))
    def stop(self):
        self.proc.terminate()
        self.proc.wait()

def measure(label, args):
    start = time.time()
    p = subprocess.run(["/usr/bin/time", "-v", vorn] + args, capture_output=True, text=True, errors="replace")
    wall = time.time() - start
    peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", p.stderr).group(1)) // 1024
    said = (p.stdout + p.stderr.split("\tCommand being timed")[0])
    error = re.search(r'"error":\s*"((?:[^"\\]|\\.)*)"', said)
    shown = error.group(1) if error else said.strip().splitlines()[0] if said.strip() else ""
    print(f"  {label:<20} exit {p.returncode:<3} peak {peak:>5} MiB  {wall:6.1f} s  {shown[:150]}", flush=True)

def wanted(label):
    return not only or any(label.startswith(w) for w in only)

for label, make, readers in SHAPES:
    if not wanted(label):
        continue
    path, size = make()
    print(f"{label} ({size / 1e6:.1f} MB)", flush=True)
    fake = Fake([BALANCE, NONE_PUBLIC, PERM, {"method": "GET", "path": DETAIL, "body_file": path}])
    for name, args in readers:
        measure(name, args)
    fake.stop()
    os.remove(path)

if wanted("task_info"):
    path, size = task(4190000)
    print(f"task_info of 4,190,000 given values ({size / 1e6:.1f} MB)", flush=True)
    fake = Fake([{"method": "GET", "path": "/api/task/vornTask/getUserTaskById", "body_file": path}])
    measure("task_info", ["workflow", "task_info", "T1"])
    measure("task_info json", ["workflow", "task_info", "T1", "-o", "json"])
    fake.stop()
PY
