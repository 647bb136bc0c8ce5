#!/usr/bin/env bash
# Measures the large local inputs of task submissions against the standalone
# fake platform: `vorn workflow run --table` with CSV tables of 10, 1,000 and
# 10,000 rows beside curl posting the same request body, the 10,000 rows as
# an XLSX workbook (texts in shared strings, numbers as numbers, as Excel
# saves them), 100,000 cells shown through 40,000 custom number formats
# whose ids are plain and whose ids are multiples of 42,043 (the bucket
# count of a hash table of that many ids hashed to themselves), then a CSV
# table of a million rows (about 10 MB), one row under 100,000 columns of
# distinct names beside 100,000 columns of one name, CSV tables of 63
# million fields (in one row, in the header, in rows of 1,000), tables
# whose cells of "<" make a request six times their size, a workbook of
# 20,000 entries, the widest table that goes (100,000 rows of 50 short
# columns), seven JSON lists of a cell's own bound in one row of a 56 MiB
# TSV and six cells of one such shared string in a workbook of 10 KB,
# 100,000 rows of one entity whose last row holds a cell each run sends (1
# MiB of white space around a number; 1,000,000 values that a repeated
# member name merges away, in a CSV and as a workbook's shared string), the
# widest table as a workbook of shared strings, and
# `vorn analysis run -p` with a command file of 16 MiB of one-character
# lines. Prints wall time, peak memory (/usr/bin/time -v), callgrind
# instruction counts and each run's outcome; no pass/fail. vorn runs with the
# command history on, as users run it.
#   bench/table_run.sh
# The build tree is $BENCH_BUILD_DIR, else build-tests, else build (see
# bench/lib.sh); BENCH_VORN measures another vorn binary (an older build, say).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
bench_build vorn fake_platform
vorn=$(realpath "${BENCH_VORN:-$bdir/vorn}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A workflow of four inputs and one of a single input (for the million rows),
# a positive balance, a batch whose task is found at once; the look-ups of a
# shell task. Later rules are tried first.
cat >"$work/rules.json" <<'JSON'
[{"method":"GET","path":"/api/billing/vornBillingProject/listRecord",
  "body":{"code":0,"data":[{"billing":{"balance":"100"}}]}},
 {"method":"GET","path":"/workflow/api/v1/workflows/findWorkflowDetail/",
  "body":{"workflowid":"WF1","workflowname":"align","version":"1.2","official_tag":"v","billing_type":0,
          "origin_id":"O7","inputs":{"align.sample":"String","align.reads":"File","align.threads":"Int (optional)",
          "align.paired":"Boolean (optional)"}}},
 {"method":"GET","path":"/workflow/api/v1/workflows/findWorkflowDetail/","query":{"workflow_name":"wide"},
  "body":{"workflowid":"WF3","workflowname":"wide","version":"1","official_tag":"v","billing_type":0,
          "origin_id":"O9","inputs":WIDE_INPUTS}},
 {"method":"GET","path":"/workflow/api/v1/workflows/findWorkflowDetail/","query":{"workflow_name":"lists"},
  "body":{"workflowid":"WF4","workflowname":"lists","version":"1","official_tag":"v","billing_type":0,
          "origin_id":"O10","inputs":{"lists.j1":"String","lists.j2":"String","lists.j3":"String","lists.j4":"String",
          "lists.j5":"String","lists.j6":"String","lists.j7":"String"}}},
 {"method":"GET","path":"/workflow/api/v1/workflows/findWorkflowDetail/","query":{"workflow_name":"tiny"},
  "body":{"workflowid":"WF2","workflowname":"tiny","version":"1","official_tag":"v","billing_type":0,
          "origin_id":"O8","inputs":{"tiny.name":"String"}}},
 {"method":"POST","path":"/api/task/vornTask/saveBatchWorkflow","body":{"code":0,"data":"B123"}},
 {"method":"POST","path":"/api/task/vornTask/userPageTasks","body":{"code":0,"data":{"records":[{"taskId":"T1"}]}}},
 {"method":"GET","path":"/api/project/vornProject/getDetailByCode","body":{"code":0,"data":{"name":"Proj","id":3}}},
 {"method":"GET","path":"/mirabook/api/workspace/get/resource/cfg",
  "body":{"code":0,"data":[{"id":100,"model_value":"8C 32G"},{"id":101,"model_value":"8c 32g"}]}},
 {"method":"POST","path":"/mirabook/api/vorn_claw/get_workspace","body":{"code":0,"data":{"workspace_id":"W1"}}},
 {"method":"POST","path":"/mirabook/api/vorn/task/run","body":{"code":0,"data":{"subTasks":[{"taskId":"T1"}]}}}]
JSON
# The wide workflow's 49 String inputs, for a table of 50 columns.
wide_inputs=$(python3 -c 'import json; print(json.dumps({f"wide.c{c}": "String" for c in range(1, 50)}))')
sed -i "s/WIDE_INPUTS/$wide_inputs/" "$work/rules.json"

export HOME="$work/home"
mkdir -p "$HOME/.vorn"
chmod 700 "$HOME/.vorn"
printf 'base_url: %s\nencrypt: false\nhistory_enabled: true\ncurrent_project: P1\ncurrent_region: bj\ncurrent_user: alice\n' \
  "BASE_URL" >"$HOME/.vorn/config.yaml"
printf "token: '{\"access_token\":\"tok\",\"expires_at\":\"9999-12-31T23:59:59Z\"}'\n" >>"$HOME/.vorn/config.yaml"
chmod 600 "$HOME/.vorn/config.yaml"
export LC_ALL=C.UTF-8 DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent VORN_SHELL_PASSPHRASE=abcdefghij

python3 - "$vorn" "$work" "$bdir/tests/fake_platform" <<'PY'
import atexit, json, os, re, subprocess, sys, zipfile
from xml.sax.saxutils import escape
vorn, work, fake_platform = sys.argv[1:4]
config = os.environ["HOME"] + "/.vorn/config.yaml"
running = []
atexit.register(lambda: [f.stop() for f in list(running)])

class Fake:
    """The fake platform on a port of its own; with a log, the requests it
    saw are in that file once it has stopped."""
    def __init__(self, log=None):
        argv = [fake_platform, "--rules", work + "/rules.json"] + (["--log", log] if log else [])
        self.proc = subprocess.Popen(argv, stdout=subprocess.PIPE, text=True)
        running.append(self)
        self.url = "http://127.0.0.1:" + self.proc.stdout.readline().strip()
        with open(config) as f:
            text = f.read()
        with open(config, "w") as f:
            f.write(re.sub(r"^base_url: .*$", "base_url: " + self.url, text, flags=re.M))
    def stop(self):
        self.proc.terminate()
        self.proc.wait()
        running.remove(self)

HEADER = ["id", "sample", "reads", "threads", "paired"]

def cells(i):
    """The cells of the i-th sample of an input table."""
    return [f"S{i:05d}", f"patient {i} (tumour)", f"/Files/reads/S{i:05d}_R1.fastq.gz", 8 + i % 8,
            "TRUE" if i % 2 else "false"]

def table(rows):
    path = f"{work}/table_{rows}.csv"
    with open(path, "w") as f:
        f.write(",".join(HEADER) + "\n")
        for i in range(rows):
            f.write(",".join(str(c) for c in cells(i)) + "\n")
    return path

def column(k):
    """The letters of the k-th column (0: A, 26: AA)."""
    return column(k // 26 - 1) + chr(65 + k % 26) if k >= 26 else chr(65 + k)

def write_xlsx(path, rows, formats=None, styles=None):
    """An XLSX workbook of one sheet (texts in shared strings, numbers as
    numbers, as Excel saves them). A cell is a value or (value, style index);
    `formats` are the custom number formats (id, code), `styles` the number
    format id of each cell style."""
    strings, index = [], {}
    def cell(ref, v):
        v, style = v if isinstance(v, tuple) else (v, None)
        s = "" if style is None else f' s="{style}"'
        if isinstance(v, (int, float)):
            return f'<c r="{ref}"{s}><v>{v}</v></c>'
        if v not in index:
            index[v] = len(strings)
            strings.append(v)
        return f'<c r="{ref}"{s} t="s"><v>{index[v]}</v></c>'
    sheet = []
    for r, values in enumerate(rows, start=1):
        sheet.append(f'<row r="{r}">' + "".join(cell(column(k) + str(r), v) for k, v in enumerate(values)) + "</row>")
    main = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
    rels = "http://schemas.openxmlformats.org/package/2006/relationships"
    kind = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    types = "application/vnd.openxmlformats-officedocument.spreadsheetml."
    head = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    style_type, style_rel, style_part = "", "", {}
    if styles is not None:
        style_type = f'<Override PartName="/xl/styles.xml" ContentType="{types}styles+xml"/>'
        style_rel = f'<Relationship Id="rId3" Type="{kind}styles" Target="styles.xml"/>'
        style_part = {"xl/styles.xml": f'<styleSheet {main}><numFmts count="{len(formats)}">'
            + "".join(f'<numFmt numFmtId="{i}" formatCode="{escape(c, {chr(34): "&quot;"})}"/>' for i, c in formats)
            + f'</numFmts><cellXfs count="{len(styles)}">'
            + "".join(f'<xf numFmtId="{i}" applyNumberFormat="1"/>' for i in styles) + "</cellXfs></styleSheet>"}
    parts = {
        "[Content_Types].xml": '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            f'<Override PartName="/xl/workbook.xml" ContentType="{types}sheet.main+xml"/>'
            f'<Override PartName="/xl/worksheets/sheet1.xml" ContentType="{types}worksheet+xml"/>'
            f'<Override PartName="/xl/sharedStrings.xml" ContentType="{types}sharedStrings+xml"/>{style_type}</Types>',
        "_rels/.rels": f'<Relationships xmlns="{rels}">'
            f'<Relationship Id="rId1" Type="{kind}officeDocument" Target="xl/workbook.xml"/></Relationships>',
        "xl/workbook.xml": f'<workbook {main} xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
            '<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>',
        "xl/_rels/workbook.xml.rels": f'<Relationships xmlns="{rels}">'
            f'<Relationship Id="rId1" Type="{kind}worksheet" Target="worksheets/sheet1.xml"/>'
            f'<Relationship Id="rId2" Type="{kind}sharedStrings" Target="sharedStrings.xml"/>{style_rel}</Relationships>',
        "xl/worksheets/sheet1.xml": f'<worksheet {main}><sheetData>' + "".join(sheet) + "</sheetData></worksheet>",
        "xl/sharedStrings.xml": f'<sst {main} count="{len(strings)}" uniqueCount="{len(strings)}">'
            + "".join(f"<si><t>{escape(t)}</t></si>" for t in strings) + "</sst>",
        **style_part,
    }
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            z.writestr(name, head + text)
    return path

def xlsx_table(rows):
    """The same table as an XLSX workbook."""
    return write_xlsx(f"{work}/table_{rows}.xlsx", [HEADER] + [cells(i) for i in range(rows)])

def xlsx_formats(ids, cells_count):
    """A workbook of `cells_count` rows whose second cell is a number shown
    through one of len(ids) custom number formats, numbered by ids: cell
    style k + 1 names format ids[k]."""
    formats = [(fid, f'0.00" u{k}"') for k, fid in enumerate(ids)]
    rows = [["id", "name"]] + [[f"S{i:06d}", (i + 0.5, 1 + i % len(ids))] for i in range(cells_count)]
    return write_xlsx(f"{work}/formats_{ids[1]}.xlsx", rows, formats, [0] + list(ids))

def measure(argv):
    """(seconds, peak KiB, exit code, error text) of one run."""
    r = subprocess.run(["/usr/bin/time", "-v"] + argv, capture_output=True, text=True)
    stats = dict(re.findall(r"^\s*(.+?): (.+)$", r.stderr, re.M))
    h, m, s = ([0, 0] + stats["Elapsed (wall clock) time (h:mm:ss or m:ss)"].split(":"))[-3:]
    try:
        error = json.loads(r.stdout)["data"].get("error", "")
    except (ValueError, AttributeError, KeyError, TypeError):
        error = r.stderr.strip().splitlines()[0] if r.stderr.strip() else ""
    return (int(h) * 3600 + int(m) * 60 + float(s), int(stats["Maximum resident set size (kbytes)"]),
            int(stats["Exit status"]), error)

def instructions(argv):
    try:
        r = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + argv,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    except FileNotFoundError:
        return None
    m = re.search(r"Collected : (\d+)", r.stderr)
    return int(m.group(1)) if m else None

def sent_body(argv, path):
    """The body of the last request to `path` that one run of argv sends."""
    log = work + "/requests.jsonl"
    fake = Fake(log)
    subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    fake.stop()
    body = None
    with open(log) as f:
        for line in f:
            req = json.loads(line)
            if req["path"] == path:
                body = req["body"]
    return body

rows_out = []
def row(label, argv, with_instructions=True):
    secs, kib, code, error = measure(argv)
    ins = instructions(argv) if with_instructions else None
    rows_out.append((label, secs, kib, ins, code))
    return error

save = "/api/task/vornTask/saveBatchWorkflow"
runs_sent = {}
for rows in (10, 1000, 10000):
    argv = [vorn, "workflow", "run", "-n", "align", "--table", table(rows), "--output", "json"]
    body = sent_body(argv, save)
    runs_sent[rows] = json.loads(body)["analyseParams"]
    assert len(runs_sent[rows]) == rows, f"{rows} rows gave {len(runs_sent[rows])} runs"
    with open(f"{work}/body.json", "w") as f:
        f.write(body)
    fake = Fake()
    row(f"vorn workflow run --table, {rows} rows", argv)
    curl = ["curl", "-sS", "-o", "/dev/null", "-X", "POST", "-H", "Content-Type: application/json",
            "-H", "X-Access-Token: tok", "--data-binary", f"@{work}/body.json", fake.url + save]
    row(f"  curl posting the same body ({len(body) / 1024:.0f} KiB)", curl)
    fake.stop()

# The 10,000 rows as a workbook: the same runs must go out as from the CSV.
workbook = xlsx_table(10000)
argv = [vorn, "workflow", "run", "-n", "align", "--table", workbook, "--output", "json"]
xlsx_same = json.loads(sent_body(argv, save))["analyseParams"] == runs_sent[10000]
fake = Fake()
row(f"vorn workflow run --table, 10000 rows, XLSX ({os.path.getsize(workbook) / 1e6:.1f} MB)", argv)
fake.stop()

# 100,000 cells through 40,000 custom number formats, their ids chosen
# plainly, then as multiples of 42,043: a hash table of ids that hashes
# each id to itself, with that many buckets, puts every one in one bucket.
format_runs = {}
for label, ids in (("plain format ids", [164 + k for k in range(40000)]),
                   ("format ids k*42043", [42043 * (k + 1) for k in range(40000)])):
    workbook = xlsx_formats(ids, 100000)
    argv = [vorn, "workflow", "run", "-n", "tiny", "--table", workbook, "--output", "json"]
    format_runs[label] = json.loads(sent_body(argv, save))["analyseParams"]
    fake = Fake()
    row(f"vorn workflow run --table, 1e5 cells, {label}", argv, with_instructions=False)
    fake.stop()
formats_same = format_runs["plain format ids"] == format_runs["format ids k*42043"] and len(format_runs["plain format ids"]) == 100000

fake = Fake()

million = f"{work}/million.csv"
with open(million, "w") as f:
    f.write("id,name\n")
    for i in range(1000000):
        f.write(f"{i:07d},a\n")
outcomes = []
error = row(f"vorn workflow run --table, 1e6 rows ({os.path.getsize(million) / 1e6:.1f} MB)",
            [vorn, "workflow", "run", "-n", "tiny", "--table", million, "--output", "json"], with_instructions=False)
outcomes.append(("1e6-row table", rows_out[-1][4], error))

# One row under 100,000 columns of distinct names, and under 100,000 columns
# of one name (neither names the workflow's input: each run ends once its
# row's inputs are built).
for label, name in (("distinct names", lambda c: f"c{c}"), ("one name", lambda c: "c1")):
    wide = f"{work}/columns.csv"
    with open(wide, "w") as f:
        f.write("id," + ",".join(name(c) for c in range(1, 100000)) + "\nS1" + ",x" * 99999 + "\n")
    error = row(f"vorn workflow run --table, 1e5 columns, {label}",
                [vorn, "workflow", "run", "-n", "tiny", "--table", wide, "--output", "json"],
                with_instructions=label == "one name")
    outcomes.append((f"1e5 columns, {label}", rows_out[-1][4], error))

# Tables of tens of millions of cells within the 64 MiB file bound, and a
# workbook of 20,000 entries.
def write_big(path, head, piece, count, tail=""):
    with open(path, "w") as f:
        f.write(head)
        for _ in range(count):
            f.write(piece)
        f.write(tail)
    return path
hostile = [
    ("row of 63e6 empty fields", write_big(f"{work}/row.csv", "id,name\n", "," * 1000000, 63, "\n")),
    ("header of 63e6 fields", write_big(f"{work}/header.csv", "", "," * 1000000, 63, "\n")),
    ("1,000-field rows, 62.9e6 fields", write_big(f"{work}/wide.csv", "id," + ",".join(f"c{c}" for c in range(1, 1000)) + "\n",
                                                  "," * 999 + "\n", 62899)),
    # Within the table's bounds, but six times as long as JSON text.
    ("100,000 rows of 660 \"<\"", write_big(f"{work}/escaped.csv", "id,name\n", "S," + "<" * 660 + "\n", 100000)),
    ("one cell of 60 MiB of \"<\"", write_big(f"{work}/cell.csv", "id,name\nS1,", "<" * 1048576, 60, "\n")),
]
big_book = write_xlsx(f"{work}/entries.xlsx", [["id", "name"], ["S1", "a"]])
with zipfile.ZipFile(big_book, "a") as z:
    for i in range(20000):
        z.writestr(f"xl/media/p{i}.png", "x")
hostile.append(("workbook of 20,000 entries", big_book))
for what, path in hostile:
    error = row(f"vorn workflow run --table, {what}", [vorn, "workflow", "run", "-n", "tiny", "--table", path,
                                                      "--output", "json"], with_instructions=False)
    outcomes.append((what, rows_out[-1][4], error))

# The widest table that goes: 100,000 rows of 50 short columns, in one
# request. Then cells of JSON lists of 4,194,303 zeros (a cell's own bound)
# under String inputs: seven in one row of a 56 MiB TSV, and a workbook of a
# few kilobytes whose one shared string six cells show.
fifty = write_big(f"{work}/fifty.csv", "id," + ",".join(f"c{c}" for c in range(1, 50)) + "\n", "", 0,
                  "".join(f"S{r}," + ",".join(str(c * 7 % 100) for c in range(1, 50)) + "\n" for r in range(100000)))
error = row(f"vorn workflow run --table, 1e5 rows of 50 columns ({os.path.getsize(fifty) / 1e6:.1f} MB)",
            [vorn, "workflow", "run", "-n", "wide", "--table", fifty, "--output", "json"], with_instructions=False)
outcomes.append(("1e5 rows of 50 columns", rows_out[-1][4], error))
zeros = "[" + ",".join(["0"] * ((1 << 22) - 1)) + "]"
lists_tsv = write_big(f"{work}/lists.tsv", "id\t" + "\t".join(f"j{c}" for c in range(1, 8)) + "\nS1", "\t" + zeros, 7, "\n")
lists_book = write_xlsx(f"{work}/lists.xlsx", [["id"] + [f"j{c}" for c in range(1, 7)], ["S1"] + [zeros] * 6])
for what, path in ((f"one row of 7 JSON lists ({os.path.getsize(lists_tsv) / 2**20:.0f} MiB TSV)", lists_tsv),
                   (f"6 cells of one shared JSON list ({os.path.getsize(lists_book) / 1e3:.0f} KB XLSX)", lists_book)):
    error = row(f"vorn workflow run --table, {what}",
                [vorn, "workflow", "run", "-n", "lists", "--table", path, "--output", "json"], with_instructions=False)
    outcomes.append((what, rows_out[-1][4], error))

# An entity's row is converted once, however many of its rows the table
# holds: 100,000 rows of one entity, the last of which holds a cell that
# every run sends, in a text table and in a workbook of a few kilobytes.
spaces = write_big(f"{work}/spaces.csv", "id,name\n", "S1,x\n", 99999, "S1," + " " * ((1 << 20) - 1) + "0\n")
merged = '{"a":[' + ",".join(["0"] * 1000000) + '],"a":0}'
merged_csv = write_big(f"{work}/merged.csv", "id,name\n", "S1,x\n", 99999, 'S1,"' + merged.replace('"', '""') + '"\n')
merged_book = write_xlsx(f"{work}/merged.xlsx", [["id", "name"]] + [["S1", "x"]] * 99999 + [["S1", merged]])
for what, path in (("1 MiB of white space around a number", spaces),
                   (f"1e6 values merged by a repeated name ({os.path.getsize(merged_csv) / 1e6:.0f} MB CSV)", merged_csv),
                   (f"the same as a shared string ({os.path.getsize(merged_book) / 1e3:.0f} KB XLSX)", merged_book)):
    error = row(f"vorn workflow run --table, 1e5 rows of one entity, {what}",
                [vorn, "workflow", "run", "-n", "tiny", "--table", path, "--output", "json"], with_instructions=False)
    outcomes.append((f"1e5 rows of one entity, {what}", rows_out[-1][4], error))
fake.stop()

# The widest table as a workbook, its texts in shared strings: the same
# runs go out as from the CSV.
with open(fifty) as f:
    fifty_rows = [line.rstrip("\n").split(",") for line in f]
fifty_book = write_xlsx(f"{work}/fifty.xlsx", fifty_rows)
fifty_rows = None
argv = [vorn, "workflow", "run", "-n", "wide", "--table", fifty, "--output", "json"]
fifty_runs = json.loads(sent_body(argv, save))["analyseParams"]
argv[argv.index(fifty)] = fifty_book
fifty_same = json.loads(sent_body(argv, save))["analyseParams"] == fifty_runs
fifty_runs = None
fake = Fake()
error = row(f"vorn workflow run --table, 1e5 rows of 50 columns, XLSX ({os.path.getsize(fifty_book) / 1e6:.1f} MB)",
            argv, with_instructions=False)
outcomes.append(("1e5 rows of 50 columns, XLSX", rows_out[-1][4], error))

lines = f"{work}/lines.sh"
with open(lines, "w") as f:
    f.write("a\n" * (8 << 20))
error = row("vorn analysis run -p, 16 MiB of one-character lines",
            [vorn, "analysis", "run", "-p", lines, "-l", "vf=32g,num_proc=8", "--image", "img:1", "--output", "json"],
            with_instructions=False)
outcomes.append(("16 MiB lines file", rows_out[-1][4], error.replace(work, "<work>")))
fake.stop()

print(f"{'measure':<58} {'wall s':>7} {'peak MiB':>9} {'M instr':>8} {'exit':>5}")
for label, secs, kib, ins, code in rows_out:
    m = "-" if ins is None else f"{ins / 1e6:.1f}"
    print(f"{label:<58} {secs:>7.2f} {kib / 1024:>9.1f} {m:>8} {code:>5}")
peak = {label: kib for label, _, kib, _, _ in rows_out}
print(f"\nworkflow run --table, 10,000 rows: peak {peak['vorn workflow run --table, 10000 rows'] / 1024:.1f} MiB "
      "(goal <= 32 MiB)")
print(f"workflow run --table, 10,000 rows from XLSX: peak "
      f"{peak[next(k for k in peak if 'XLSX' in k)] / 1024:.1f} MiB; the same runs sent as from the CSV: {xlsx_same}")
formatted = [secs for label, secs, _, _, _ in rows_out if "1e5 cells" in label]
print(f"workflow run --table, 1e5 cells in 40,000 number formats: ids k*42043 take "
      f"{formatted[1] / formatted[0]:.2f}x the plain ids (goal <= 2x); the same runs sent: {formats_same}")
columns = {label: secs for label, secs, _, _, _ in rows_out if "1e5 columns" in label}
print(f"workflow run --table, 1e5 columns: distinct names take "
      f"{columns['vorn workflow run --table, 1e5 columns, distinct names'] / columns['vorn workflow run --table, 1e5 columns, one name']:.2f}x "
      "one name (goal <= 2x)")
print("1e6-row table and 16 MiB lines file: goal within 128 MiB, or a clear error; tables of tens of millions of "
      "cells, the workbook of 20,000 entries and the JSON lists: goal within 512 MiB, or a clear error; "
      "1e5 rows of 50 columns: sent, within 512 MiB")
print("1e5 columns, one name: goal within 1.1x of ea9f00f (124.4 M instructions, 23 MiB peak)")
print("1e5 rows of one entity: goal within a few seconds (its row converted once); 1e5 rows of 50 columns, XLSX: "
      f"sent, within 512 MiB; the same runs sent as from the CSV: {fifty_same}")
for what, code, error in outcomes:
    print(f"  {what}: exit {code}" + (f", {error}" if error else ""))
PY
