#!/usr/bin/env python3
"""The rows of bench/run.sh: starts the standalone fake platforms, makes one
home per setting (history on, as users run vorn, and off) and measures each
command: median wall and processor time (all rows run in interleaved
rounds), peak resident memory and callgrind instruction count. Every vorn
command must succeed once before it is measured.

    measure.py BUILD_DIR RUNS

BENCH_HEAVY_RUNS sets the runs of the larger rows (default RUNS / 5, at
least 5); BENCH_CALLGRIND=0 leaves out the instruction counts."""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import answers

bdir, runs = sys.argv[1], int(sys.argv[2])
heavy_runs = int(os.environ.get("BENCH_HEAVY_RUNS", max(5, runs // 5)))
use_callgrind = os.environ.get("BENCH_CALLGRIND", "1") != "0" and shutil.which("valgrind")
vorn = os.path.join(bdir, "vorn")
work = tempfile.mkdtemp(prefix="vorn-bench-")
START_LOAD = os.getloadavg()[0]  # wall times follow the machine's load
fakes = []

SMALL_PAGE = {"code": 0, "msg": "ok", "data": {"total": 2, "records": [
    {"id": "f1", "parentId": "d1", "name": "reads_R1.fastq.gz", "dataType": 0, "fileSize": "1048576",
     "createTime": "2026-12-01 10:00:00", "creator": "alice", "path": "/Files/reads/reads_R1.fastq.gz",
     "menuPath": "/Files/reads"},
    {"id": "f2", "parentId": "d1", "name": "reads_R2.fastq.gz", "dataType": 0, "fileSize": "1048577",
     "createTime": "2026-12-01 10:00:01", "creator": "alice", "path": "/Files/reads/reads_R2.fastq.gz",
     "menuPath": "/Files/reads"}]}}


def path(*names):
    return os.path.join(work, *names)


def write_json(name, value):
    with open(path(name), "w") as f:
        json.dump(value, f)
    return path(name)


def start_fake(rules, *options):
    """Starts the fake platform; its base URL and process."""
    err = open(path("fake-%d.err" % len(fakes)), "w")
    p = subprocess.Popen([os.path.join(bdir, "tests", "fake_platform"), "--rules", rules, *options],
                         stdout=subprocess.PIPE, stderr=err, text=True)
    fakes.append((p, err.name))
    port = int(p.stdout.readline())
    return ("https" if "--tls" in options else "http") + "://127.0.0.1:%d" % port, p


def stop(p):
    p.terminate()
    p.wait()


def make_home(name, base_url, history, extra=""):
    home = path(name)
    os.makedirs(home + "/.vorn", mode=0o700)
    with open(home + "/.vorn/config.yaml", "w") as f:
        f.write(f"base_url: {base_url}\nencrypt: false\nhistory_enabled: {'true' if history else 'false'}\n"
                "current_project: P1\ncurrent_region: bj\ncurrent_user: alice\nlang: en\ndata_cwd: /Files\n" + extra)
        f.write("token: '{\"access_token\":\"tok\",\"expires_at\":\"9999-12-31T23:59:59Z\"}'\n")
    os.chmod(home + "/.vorn/config.yaml", 0o600)
    env = {k: v for k, v in os.environ.items() if k not in ("SSL_CERT_DIR", "SSL_CERT_FILE", "CURL_CA_BUNDLE")}
    env.update(HOME=home, LC_ALL="C.UTF-8", DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent")
    return env


def run(argv, env):
    return subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env).returncode


def check(label, argv, env):
    r = subprocess.run(argv, capture_output=True, text=True, env=env)
    ok = r.returncode == 0
    if ok and "--output" in argv and argv[argv.index("--output") + 1] == "json":
        ok = json.loads(r.stdout).get("exit_code") == 0
    if not ok:
        sys.exit(f"{label} failed (exit {r.returncode}): {r.stdout[-400:]} {r.stderr[-400:]}")


def sample_ms(argv, env):
    """Wall time and processor time (user and system) of one run, in ms.
    Wall time follows the machine's load; processor time much less."""
    t = time.perf_counter()
    p = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    _, status, usage = os.wait4(p.pid, 0)
    wall = (time.perf_counter() - t) * 1000
    p.returncode = os.waitstatus_to_exitcode(status)
    return wall, (usage.ru_utime + usage.ru_stime) * 1000


def median_ms(rows, n):
    """Median wall and processor times of each row, from `n` rounds that run
    every row once, each round starting one row further on: rows that are
    compared run interleaved, so load that drifts during the measurement
    reaches them alike. A list of (wall, cpu) in the order of `rows`."""
    samples = [([], []) for _ in rows]
    for i in range(n):
        k = i % len(rows)
        for j in list(range(k, len(rows))) + list(range(k)):
            wall, cpu = sample_ms(rows[j][2], rows[j][3])
            samples[j][0].append(wall)
            samples[j][1].append(cpu)
    return [(statistics.median(w), statistics.median(c)) for w, c in samples]


def peak_kib(argv, env, n):
    # The median of a few runs: the resident set varies a little with what
    # the page cache holds.
    peaks = []
    for _ in range(n):
        r = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True, env=env)
        peaks.append(int(r.stderr.strip().splitlines()[-1]))
    return statistics.median(peaks)


def instructions(argv, env):
    # Instruction counts do not depend on the machine's load.
    if not use_callgrind:
        return None
    r = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + argv,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, env=env)
    for line in r.stderr.splitlines():
        if "Collected :" in line:
            return int(line.split(":")[-1])
    return None


def syncs(argv, env, n):
    """fsync and fdatasync calls of `n` runs of `argv`, children included."""
    if not shutil.which("strace"):
        return None
    out = path("strace.txt")
    loop = 'for i in $(seq %d); do "$@" >/dev/null 2>&1; done' % n
    subprocess.run(["strace", "-f", "-c", "-e", "trace=fsync,fdatasync", "-o", out, "bash", "-c", loop, "sh", *argv],
                   env=env, check=True)
    total = 0
    for line in open(out):
        words = line.split()
        if words and words[-1] in ("fsync", "fdatasync"):
            total += int(words[3])
    return total


def main():
    # One run against a logging fake platform gives the exact request vorn
    # sends, so curl can send the same one.
    small_rules = write_json("small.json", [{"method": "POST", "path": "/api/data/file/meta/query", "body": SMALL_PAGE}])
    call = ["data", "ls", "/Files/reads", "--output", "json"]
    url, p = start_fake(small_rules, "--log", path("requests.jsonl"))
    check("vorn " + " ".join(call), [vorn, *call], make_home("probe", url, False))
    stop(p)
    req = json.loads(open(path("requests.jsonl")).readline())
    with open(path("body.json"), "w") as f:
        f.write(req["body"])
    target = req["path"] + ("?" + req["query"] if req["query"] else "")

    http_url, _ = start_fake(small_rules)
    os.mkdir(path("tls"))
    https_url, _ = start_fake(small_rules, "--tls", path("tls"))
    # The test authority alone in a hashed directory, and a bundle of the
    # system's certificates with the test authority added. curl reads its own
    # CA bundle whole beside any --capath unless --cacert names another file:
    # it is given one holding a certificate that signs nothing here, so its
    # trust comes from the hashed directory alone.
    os.mkdir(path("cadir"))
    shutil.copy(path("tls", "ca.pem"), path("cadir"))
    subprocess.run(["openssl", "rehash", path("cadir")], check=True)
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                    "-subj", "/CN=vorn bench: trusted for nothing", "-days", "2", "-keyout", path("unused.key"),
                    "-out", path("unused.pem")], check=True, capture_output=True)
    with open(path("bundle.pem"), "w") as f:
        f.write(open("/etc/ssl/certs/ca-certificates.crt").read() + open(path("tls", "ca.pem")).read())

    rules = [{"method": "POST", "path": "/api/data/file/meta/query", "body": answers.data_page(10000)}]
    rules += answers.workflow_rules(5000) + answers.run_rules()
    heavy_url, _ = start_fake(write_json("heavy.json", rules))
    data_bytes = len(rules[0]["body"])
    del rules
    tables = {}
    for n in (10, 1000, 10000):
        tables[n] = path("table_%d.csv" % n)
        answers.write_table(tables[n], n)

    homes = {}
    for on in (True, False):
        homes["http", on] = make_home("http-" + str(on), http_url, on)
        homes["https", on] = dict(make_home("https-" + str(on), https_url, on), SSL_CERT_DIR=path("cadir"))
        homes["heavy", on] = make_home("heavy-" + str(on), heavy_url, on)
    plain = homes["http", False]
    curl_post = ["curl", "-sS", "--fail", "-o", "/dev/null", "-X", "POST", "-H", "Content-Type: application/json",
                 "-H", "X-Access-Token: tok", "--data-binary", "@" + path("body.json")]

    # (key, label, argv, environment, larger row)
    rows = [("true", "baseline: /bin/true (process start here)", ["/bin/true"], plain, False),
            ("version", "start-up: vorn --version", [vorn, "--version"], plain, False),
            ("curl_version", "curl --version", ["curl", "--version"], plain, False)]
    vorn_rows = [
        ("local", "local: vorn config show --output json", ["config", "show", "--output", "json"], "http", False),
        ("local", "local: vorn data pwd --output json", ["data", "pwd", "--output", "json"], "http", False),
        ("local", "local: vorn history ls --output json", ["history", "ls", "--output", "json"], "http", False),
        ("local", "local: vorn --help", ["--help"], "http", False),
        ("http", "http: vorn " + " ".join(call), call, "http", False),
        ("https", "https: vorn " + " ".join(call), call, "https", False),
        ("data10k", "data ls, one page of 10,000 records", ["data", "ls", answers.DATA_PARENT, "--output", "json"],
         "heavy", True),
        ("wf5000", "workflow ls --all, 5,000 workflows", ["workflow", "ls", "--all", "--output", "json"], "heavy",
         True)]
    for n in tables:
        vorn_rows.append(("table%d" % n, "workflow run --table, %s rows" % format(n, ","),
                          ["workflow", "run", "-n", "echo_hello", "--table", tables[n], "--output", "json"], "heavy",
                          True))
    for key, label, args, home, heavy in vorn_rows:
        for on in (True, False):
            rows.append((key + ("_on" if on else "_off"), label + (" [history on]" if on else " [history off]"),
                         [vorn, *args], homes[home, on], heavy))
            check(rows[-1][1], rows[-1][2], rows[-1][3])
    rows += [("http_curl", "http: curl, same request", curl_post + [http_url + target], plain, False),
             ("https_capath", "https: curl --capath <hashed dir>, same request",
              curl_post + ["--capath", path("cadir"), "--cacert", path("unused.pem"), https_url + target], plain,
              False),
             ("https_bundle", "https: curl --cacert <system bundle + CA>",
              curl_post + ["--cacert", path("bundle.pem"), https_url + target], plain, False)]

    for _, label, argv, env, _ in rows:
        if run(argv, env) != 0:  # warms the caches
            sys.exit(label + " failed")
    # The times first, the smaller rows and the larger ones each in rounds of
    # their own; then peak memory and instructions, which the load does not sway.
    times = {}
    for heavy, n in ((False, runs), (True, heavy_runs)):
        group = [r for r in rows if r[4] == heavy]
        times.update(zip((r[1] for r in group), median_ms(group, n)))
    res = {}
    print(f"{'measure':<62} {'median ms':>10} {'cpu ms':>8} {'peak MiB':>9} {'M instr':>8}")
    for key, label, argv, env, heavy in rows:
        (ms, cpu), kib = times[label], peak_kib(argv, env, 3 if heavy else 5)
        ins = instructions(argv, env)
        res.setdefault(key, []).append((ms, kib, ins, cpu))
        m = "-" if ins is None else f"{ins / 1e6:.1f}"
        print(f"{label:<62} {ms:>10.2f} {cpu:>8.2f} {kib / 1024:>9.1f} {m:>8}", flush=True)

    sync_on = syncs([vorn, "config", "show", "--output", "json"], make_home("sync-on", http_url, True), 20)
    sync_off = syncs([vorn, "config", "show", "--output", "json"], make_home("sync-off", http_url, False), 20)
    summary(res, sync_on, sync_off, data_bytes)


def summary(res, sync_on, sync_off, data_bytes):
    def ratio(a, b, i, row=0):
        x, y = res[a][row][i], res[b][row][i]
        return "-" if x is None or y is None else f"{x / y:.2f}x"

    local_peak = max(r[1] for k in ("local_on", "local_off", "version") for r in res[k]) / 1024
    local = ", ".join(ratio("local_on", "local_off", 0, i) for i in range(len(res["local_on"])))
    local_cpu = ", ".join(ratio("local_on", "local_off", 3, i) for i in range(len(res["local_on"])))
    history = ", ".join(ratio(k + "_on", k + "_off", 0) for k in ("local", "http", "data10k", "wf5000", "table10000"))
    print(f"\nruns: {runs} ({heavy_runs} for the larger rows); data page answer: {data_bytes / 1e6:.1f} MB; "
          f"load average {START_LOAD:.1f} at the start, {os.getloadavg()[0]:.1f} at the end ({os.cpu_count()} cores)")
    print(f"local commands, history on / off: time {local} (goal <= 1.3x), processor time {local_cpu} "
          "(config show, data pwd, history ls, --help; history ls is never recorded)")
    print(f"history on / off, time: local, http, data 10k, workflow 5,000, table 10,000: {history}")
    print(f"fsync+fdatasync calls, 20 runs of config show: {sync_on} history on (goal <= 10), {sync_off} history off")
    for on in ("on", "off"):
        print(f"[history {on}]")
        print(f"  https call / curl with bundle:  instructions {ratio('https_' + on, 'https_bundle', 2)} "
              f"(goal <= 0.25x), time {ratio('https_' + on, 'https_bundle', 0)}")
        print(f"  https call / curl --capath:     instructions {ratio('https_' + on, 'https_capath', 2)}, "
              f"time {ratio('https_' + on, 'https_capath', 0)}")
        print(f"  https call peak memory:         {res['https_' + on][0][1] / 1024:.1f} MiB (goal <= 16 MiB)")
        print(f"  http call / curl:               time {ratio('http_' + on, 'http_curl', 0)} (goal < 1.5x), "
              f"instructions {ratio('http_' + on, 'http_curl', 2)}")
    print(f"local commands, largest peak:     {local_peak:.1f} MiB (goal <= 16 MiB)")
    print(f"vorn --version / curl --version:  instructions {ratio('version', 'curl_version', 2)} (goal <= 0.4x); "
          f"start-up median {res['version'][0][0]:.2f} ms (goal < 5 ms)")


try:
    main()
finally:
    for p, err in fakes:
        if p.poll() is None:
            stop(p)
        problems = open(err).read().strip()
        if problems:
            print("fake platform: " + problems.replace("\n", "\n  "), file=sys.stderr)
    shutil.rmtree(work, ignore_errors=True)
