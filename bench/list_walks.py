#!/usr/bin/env python3
"""Peak memory of the walks over every page (workflow ls -a, image ls -a and
the project walk of project ls and project switch) at their bounds, in the
output forms: a million tiny records ({}); records as a server sends them,
at about 97% of what their rows may take (160 MiB) and 100,000 past it;
26,000 workflows with descriptions of 4,000 characters (about 104 MB of
rows); rows near their bound with the widest pages a walk reads after them
(nearly 1,000,000 values, 16-character member names, the shape that takes the
most memory once decoded), read by our own reader and, with a number only
the library reader takes, read whole by it; the same rows with a page of an
object of 2,390,000 such members (48 MiB) and that number; and one page of
workflows named with 46,000 characters whose one price look-up is answered
with that object. Each row: exit code, peak resident memory
(/usr/bin/time -v), wall seconds, the bytes written, and the error when the
run failed.

    list_walks.py VORN FAKE_PLATFORM [ROW-FILTER]

bench/list_walks.sh runs it on a build tree. Pages of 50,000 records (the
most a page may bring) are served for the first pages a walk asks for,
empty pages for the rest. Every run gets at most 3 GiB of address space and
the command history is off."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

vorn, fake = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
only = sys.argv[3] if len(sys.argv) > 3 else ""
work = tempfile.mkdtemp(prefix="vorn-walks-")
PAGE = 50000
MILLION = 1000000
ROWS_BOUND = 160 << 20  # the most memory a walk's rows may take

WORKFLOWS = "/workflow/api/v1/workflows/"
SEARCH = "/api/publib/vornRes/search"
IMAGES = "/mirabook/api/vorn/image/list"
PROJECTS = "/api/project/vornProject/userPageProjects"


def workflow(i):
    return ('{"id":"wf-%07d","name":"workflow_%d","user_name":"alice","create_at":"2024-05-06T07:08:09Z",'
            '"update_at":"2024-05-07T07:08:09Z","project":"P1","workflow_type":"WDL","status":"active",'
            '"is_edit":"1","version_list":[{"version":"1.0.0","description":"Aligns reads and calls variants '
            'for sample set %d","workflow_tag":"wgs,align","billing_type":"0","official_workflow":"no"}]}') % (i, i, i)


def public_workflow(i):
    return ('{"id":"wf-%07d","name":"workflow_%d","createdBy":"alice","resCreatedAt":"2024-05-06T07:08:09Z",'
            '"srcProjectId":"P1","intro":"Aligns reads and calls variants for sample set %d",'
            '"tags":["wgs","align"],"isSto":"0","originalPrice":"0.00"}') % (i, i, i)


def image(i):
    return ('{"id":%d,"image_name":"bwa_%d","image_url":"registry.example.org/lib/bwa_%d","image_tags":" align ",'
            '"root_type":"2","username":"alice","create_time":"2024-05-06 07:08:09",'
            '"image_desc":"Burrows-Wheeler aligner with samtools for set %d","base_image_type":"1",'
            '"tools":"{\\"shell\\":[{\\"name\\":\\"bwa\\",\\"version\\":\\"0.7.17\\"},'
            '{\\"name\\":\\"samtools\\",\\"version\\":\\"1.17\\"}]}"}') % (i, i, i, i)


def public_image(i):
    return ('{"id":%d,"name":"bwa_%d","more":{"url":"lib/bwa_%d"},"version":"0.7","tags":["align","dna"],'
            '"progEnv":"2","createdBy":"alice","resCreatedAt":"2024-05-06T07:08:09Z",'
            '"intro":"Burrows-Wheeler aligner with samtools for set %d"}') % (i, i, i, i)


def project(i):
    return ('{"id":%d,"code":"P%07d","name":"gene project %d","status":1,"type":1,"zone":"bj",'
            '"createTime":"2024-05-06 07:08:09","projectLeader":{"user":{"username":"alice",'
            '"email":"alice@example.org"},"role":{"code":"project:leader","name":"Leader"}},'
            '"billingProject":{"billing":{"code":"B1","name":"group","balance":"100.00","arrearsThreshold":"0"}}}') % (
                i, i, i)


def tiny(i):
    return "{}"


def tiny_project(i):
    # Each page's first record tells it apart: the walk ends on a page that
    # repeats the one before.
    return '{"id":%d}' % i if i % PAGE == 0 else "{}"


def matching_project(i):
    return '{"code":"P%d","name":"gene"}' % i


SHAPES = {  # path: (head, tail) around the records, with the total
    WORKFLOWS: ('{"count":%d,"workflow_list":[', "]}"),
    SEARCH: ('{"code":0,"data":{"total":%d,"records":[', "]}}"),
    IMAGES: ('{"code":0,"data":{"total":%d,"record":[', "]}}"),
    PROJECTS: ('{"code":0,"msg":"","data":{"total":%d,"records":[', "]}}"),
}


def page_file(path, record, total, n, count):
    """The answer of page n (from 1) holding `count` records, in a file."""
    name = "%s/%s_%s_%d_%d_%d.json" % (work, path.strip("/").replace("/", "_"), record.__name__, total, n, count)
    if not os.path.exists(name):
        head, tail = SHAPES[path]
        first = (n - 1) * PAGE
        with open(name, "w") as f:
            f.write(head % total)
            f.write(",".join(record(first + j) for j in range(count)))
            f.write(tail)
    return name


def walk_rules(path, record, total, served, key, step):
    """Pages of 50,000 records up to `served` records in all (the page's
    `key` is step*(n-1), or n when step is 0), then empty pages; every page
    counts `total`."""
    rules = [{"method": "GET", "path": path, "body_file": page_file(path, record, total, 1, 0)}]
    n = 0
    while n * PAGE < served:
        n += 1
        value = str(step * (n - 1)) if step else str(n)
        rules.append({"method": "GET", "path": path, "query": {key: value},
                      "body_file": page_file(path, record, total, n, min(PAGE, served - (n - 1) * PAGE))})
    return rules


def project_rules(record, total, served):
    rules = walk_rules(PROJECTS, record, total, served, "page", 0)
    rules.append({"method": "POST", "path": "/api/task/vornTask/getProjectTaskStatistics",
                  "body": '{"code":0,"data":{}}'})
    rules.append({"method": "POST", "path": "/api/billing/vornBillingProject/listRecord_body",
                  "body": '{"code":0,"data":[]}'})
    return rules


def row_bytes(kind):
    """What a row of a realistic record takes: 8 bytes a cell and its texts."""
    return {  # cells, texts
        "workflow": 9 * 8 + 120, "public_workflow": 9 * 8 + 107, "image": 9 * 8 + 164,
        "public_image": 9 * 8 + 119, "project": 4 * 8 + 50,
    }.get(kind, 0)


def at_bound(record, project=False):
    """The most records of this kind (in thousands) a walk keeps: a million,
    or fewer where their rows reach their bound first."""
    each = row_bytes(record.__name__)
    if each == 0:
        return MILLION
    return min(MILLION, ROWS_BOUND * 97 // 100 // each // 1000 * 1000)


def hostile_page(path, n, shape, total, library):
    """A page of a list of `total`: with shape "long", 1,000 records each
    named with 50,000 characters (48 MiB, rows of about 50 MiB); "widest",
    333 records each of 3,000 members with distinct names of 16 characters
    (nearly the 1,000,000 values a walk reads of a page after its first, the
    shape that takes the most memory once decoded, and rows of nothing);
    "object", one record beside an object of 2,390,000 such members (48 MiB).
    With `library`, the answer holds a number only the library reader reads,
    which then reads it whole."""
    name = "%s/hostile_%s_%d_%s_%d_%d.json" % (work, path.strip("/").replace("/", "_"), n, shape, total, library)
    if not os.path.exists(name):
        key = {IMAGES: "image_name", PROJECTS: "code"}.get(path, "name")
        head, tail = SHAPES[path]
        head = head % total
        if shape == "object":
            head = head.replace('{"', '{"x":{%s},"' % many_members(), 1) + '{"%s":"Pz"}' % key
        if library:
            head = head.replace('{"', '{"z":1e-400,"', 1)
        with open(name, "w") as f:
            f.write(head)
            for r in range({"long": 1000, "widest": 333, "object": 0}[shape]):
                if r:
                    f.write(",")
                if shape == "long":
                    f.write('{"%s":"P%07d%s"}' % (key, n * 1000 + r, "n" * 50000))
                else:
                    f.write('{"%s":"P%07d",' % (key, n * 1000 + r))
                    f.write(",".join('"%016d":0' % (r * 3000 + i) for i in range(3000)))
                    f.write("}")
            f.write(tail)
    return name


def many_members():
    """2,390,000 members named apart with 16 characters (48 MiB of text)."""
    return ",".join('"%016d":0' % i for i in range(2390000))


def hostile_rules(path, key, step, total, last, library):
    """Three pages of long names, then pages of the shape `last` to the end
    of the list."""
    rules = [{"method": "GET", "path": path, "body_file": hostile_page(path, 0, last, total, library)}]
    for n in range(1, 4):
        value = str(step * (n - 1)) if step else str(n)
        rules.append({"method": "GET", "path": path, "query": {key: value},
                      "body_file": hostile_page(path, n, "long", total, False)})
    if path == PROJECTS:
        rules += project_rules(tiny, 0, 0)[1:]
    return rules


def described_rules(per_page):
    """26,000 workflows with descriptions of 4,000 characters, pages of
    `per_page` (each page the same)."""
    name = "%s/described_%d.json" % (work, per_page)
    if not os.path.exists(name):
        text = "d" * 4000
        with open(name, "w") as f:
            f.write(SHAPES[WORKFLOWS][0] % 26000)
            f.write(",".join(workflow(i).replace("Aligns reads and calls variants for sample set %d" % i, text)
                             for i in range(per_page)))
            f.write(SHAPES[WORKFLOWS][1])
    return [{"method": "GET", "path": WORKFLOWS, "body_file": name}]


def priced_rules():
    """One page of 1,000 workflows named with 46,000 characters, priced
    under one id, and the price answered with an object of 2,390,000
    members and a number only the library reader reads."""
    page, price = work + "/priced_page.json", work + "/priced_answer.json"
    if not os.path.exists(page):
        with open(page, "w") as f:
            f.write(SHAPES[WORKFLOWS][0] % 1000)
            f.write(",".join('{"id":"w","name":"%s","version_list":[{"billing_type":"40102"}]}' % ("n" * 46000)
                             for _ in range(1000)))
            f.write(SHAPES[WORKFLOWS][1])
        with open(price, "w") as f:
            f.write('{"z":1e-400,"x":{%s},"code":0,"data":[{"price":"1"}]}' % many_members())
    return [{"method": "GET", "path": WORKFLOWS, "body_file": page},
            {"method": "GET", "path": "/api/billing/vornSpecification/listRecord", "body_file": price}]


def rows():
    out = []

    def walks(kind, args, path, key, step, record, fmts=("table", "json", "ndjson")):
        n = at_bound(record)
        for fmt in fmts:
            out.append(("%s, %d %s, %s" % (kind, n, record.__name__, fmt), args + ["--output", fmt],
                        walk_rules(path, record, n, n, key, step)))
        out.append(("%s, past, %s" % (kind, record.__name__), args,
                    walk_rules(path, record, MILLION, n + 2 * PAGE, key, step)))

    for record in (tiny, workflow):
        walks("workflow ls -a", ["workflow", "ls", "-a"], WORKFLOWS, "offset", 1000, record)
        walks("workflow ls -a --file", ["workflow", "ls", "-a", "--file", work + "/wf.tsv"], WORKFLOWS, "offset",
              2000, record, ("table",))
    for record in (tiny, public_workflow):
        walks("workflow ls -p -a", ["workflow", "ls", "-p", "-a"], SEARCH, "page", 0, record, ("json",))
    for record in (tiny, image):
        walks("image ls -a", ["image", "ls", "-a"], IMAGES, "page", 0, record)
        walks("image ls -a --file", ["image", "ls", "-a", "--file", work + "/img.tsv"], IMAGES, "page", 0, record,
              ("table",))
    for record in (tiny, public_image):
        walks("image ls -p -a", ["image", "ls", "-p", "-a"], SEARCH, "page", 0, record, ("json",))
    for fmt in ("table", "json", "ndjson"):
        out.append(("workflow ls -a, 26,000 described, " + fmt, ["workflow", "ls", "-a", "--output", fmt],
                    described_rules(1000)))
    out.append(("workflow ls -a --file, 26,000 described", ["workflow", "ls", "-a", "--file", work + "/wf.tsv"],
                described_rules(2000)))
    for last, library in (("widest", False), ("widest", True), ("object", True)):
        how = {"widest": ", then the widest pages", "object": ", then 2,390,000 members"}[last]
        how += ", read whole" if library else ""
        out.append(("workflow ls -a, 150 MiB of rows" + how, ["workflow", "ls", "-a", "--output", "json"],
                    hostile_rules(WORKFLOWS, "offset", 1000, 6000, last, library)))
        out.append(("image ls -a, 150 MiB of rows" + how, ["image", "ls", "-a", "--output", "json"],
                    hostile_rules(IMAGES, "page", 0, 12000, last, library)))
        out.append(("project ls --id --name, 150 MiB of rows" + how, ["project", "ls", "--id", "P", "--name", "nnn"],
                    hostile_rules(PROJECTS, "page", 0, 6000, last, library)))
    out.append(("workflow ls, long names, a price of 2,390,000 members", ["workflow", "ls", "--output", "json"],
                priced_rules()))
    for record in (tiny_project, matching_project, project):
        n = at_bound(record, True)
        for fmt in ("table", "json"):
            out.append(("project ls --id --name, %d %s, %s" % (n, record.__name__, fmt),
                        ["project", "ls", "--id", "P", "--name", "gene", "--output", fmt],
                        project_rules(record, n, n)))
        out.append(("project ls --id --name, past, " + record.__name__,
                    ["project", "ls", "--id", "P", "--name", "gene"],
                    project_rules(record, n + 2 * PAGE, n + 2 * PAGE)))
        out.append(("project switch --name, %d %s" % (n, record.__name__), ["project", "switch", "--name", "nowhere"],
                    project_rules(record, n, n)))
    return out


def home():
    h = work + "/home"
    os.makedirs(h + "/.vorn", exist_ok=True)
    os.chmod(h + "/.vorn", 0o700)
    return h


def run(name, args, rules):
    with open(work + "/rules.json", "w") as f:
        json.dump(rules, f)
    srv = subprocess.Popen([fake, "--rules", work + "/rules.json"], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True)
    try:
        port = srv.stdout.readline().strip()
        h = home()
        cfg = h + "/.vorn/config.yaml"
        with open(cfg, "w") as f:
            f.write("base_url: http://127.0.0.1:%s\nencrypt: false\nhistory_enabled: false\n"
                    "current_project: P1\ncurrent_region: bj\nlang: en\nlanguage: en\ndata_cwd: /Files\n"
                    "available_regions:\n  - Beijing\n"
                    "token: '{\"access_token\":\"tok\",\"expires_at\":\"9999-12-31T23:59:59Z\"}'\n" % port)
        os.chmod(cfg, 0o600)
        env = dict(os.environ, HOME=h, LC_ALL="C.UTF-8", DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent")
        cmd = ["bash", "-c", 'ulimit -v 3145728 && exec /usr/bin/time -v -o "$0" "$@"', work + "/time.txt",
               vorn] + args
        start = time.time()
        with open(work + "/out", "wb") as out, open(work + "/err", "wb") as err:
            rc = subprocess.call(cmd, stdout=out, stderr=err, env=env, cwd=work)
        wall = time.time() - start
    finally:
        srv.terminate()
        srv.wait()
    kib = 0
    for line in open(work + "/time.txt"):
        if "Maximum resident set size" in line:
            kib = int(line.split(":")[1])
    written = os.path.getsize(work + "/out")
    for f in ("wf.tsv", "img.tsv"):
        if os.path.exists(work + "/" + f):
            written += os.path.getsize(work + "/" + f)
            os.remove(work + "/" + f)
    line = "%-40s exit %-3d peak %7.1f MiB  %6.1f s  %8.1f MB out" % (name, rc, kib / 1024, wall, written / 1e6)
    if rc != 0:
        text = (open(work + "/err", "rb").read(2000) + open(work + "/out", "rb").read(2000)).decode("utf-8", "replace")
        want = [l.strip(" |") for l in text.splitlines() if "Error:" in l or '"error"' in l]
        line += "  [%s]" % " ".join(want)[:150]
    print(line, flush=True)


try:
    for name, args, rules in rows():
        if only and only not in name:
            continue
        run(name, args, rules)
finally:
    shutil.rmtree(work, ignore_errors=True)
