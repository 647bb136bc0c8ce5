#!/usr/bin/env python3
"""Times a vorn command against curl moving the same bytes, in alternating
runs after one warm-up run each; prints the median rate (MB/s, 10^6 bytes),
the median CPU time (user and system), the peak memory of each and the
ratios. Used by the upload and download benchmarks:

    compare_rates.py [--out TOOL=FILE]... [--goal TEXT] [--memory-goal TEXT] [--cpu-goal TEXT]
                     [--names vorn,curl[,NAME]...]
                     RUNS BYTES TITLE VORN_COMMAND... -- CURL_COMMAND... [-- COMMAND...]...

Each further command after another "--" is a tool of its own, named by
--names (default: curl-2, curl-3, ...).

A run fails the script when its command fails or vorn's envelope reports a
failure. With --out, the tool's run must leave FILE of exactly BYTES bytes,
which is then removed (keeping the disk and the page cache from filling up)."""
import json
import os
import statistics
import subprocess
import sys
import time

args = sys.argv[1:]
outputs, goal, memory_goal, cpu_goal, names = {}, ">= 0.8x", None, None, ["vorn", "curl"]
while args and args[0].startswith("--"):
    key, value, args = args[0], args[1], args[2:]
    if key == "--out":
        tool, _, path = value.partition("=")
        outputs[tool] = path
    elif key == "--goal":
        goal = value
    elif key == "--memory-goal":
        memory_goal = value
    elif key == "--cpu-goal":
        cpu_goal = value
    elif key == "--names":
        names = value.split(",")
    else:
        sys.exit("unknown option " + key)
runs, size, title = int(args[0]), int(args[1]), args[2]
commands = [[]]
for word in args[3:]:
    if word == "--":
        commands.append([])
    else:
        commands[-1].append(word)
names += ["curl-%d" % i for i in range(len(names) + 1, len(commands) + 1)]
tools = dict(zip(names, commands))


def once(name):
    t = time.perf_counter()
    r = subprocess.run(["/usr/bin/time", "-f", "%M %U %S"] + tools[name], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       text=True)
    secs = time.perf_counter() - t
    out_file = outputs.get(name)
    got = os.path.getsize(out_file) if out_file and os.path.exists(out_file) else -1
    if r.returncode != 0 or (out_file and got != size):
        sys.exit(f"{name} failed (exit {r.returncode}, {got} bytes written): {r.stdout[-500:]} {r.stderr[-500:]}")
    if name == "vorn" and json.loads(r.stdout)["exit_code"] != 0:
        sys.exit("vorn reported a failure: " + r.stdout[-500:])
    if out_file:
        os.remove(out_file)
    kib, user, system = r.stderr.strip().splitlines()[-1].split()
    return size / 1e6 / secs, int(kib), float(user) + float(system)


for name in tools:
    once(name)  # warm-up (page cache)
rates = {name: [] for name in tools}
peaks = {name: [] for name in tools}
cpus = {name: [] for name in tools}
for i in range(runs):
    # Each tool goes first in turn.
    order = list(tools)[i % len(tools):] + list(tools)[:i % len(tools)]
    for name in order:
        rate, kib, cpu = once(name)
        rates[name].append(rate)
        peaks[name].append(kib)
        cpus[name].append(cpu)

width = max(6, max(len(name) for name in tools))
print(f"{title}, {runs} alternating runs each")
print(f"{'tool':<{width}} {'median MB/s':>12} {'min':>8} {'max':>8} {'CPU s':>7} {'peak RSS MiB':>13}")
for name in tools:
    r = rates[name]
    print(f"{name:<{width}} {statistics.median(r):>12.1f} {min(r):>8.1f} {max(r):>8.1f} {statistics.median(cpus[name]):>7.2f} "
          f"{max(peaks[name]) / 1024:>13.1f}")
memory_goal = memory_goal or f"flat, far below the {size / 2**20:.0f} MiB moved"
print()
for name in list(tools)[1:]:
    ratio = statistics.median(rates["vorn"]) / statistics.median(rates[name])
    cpu_ratio = statistics.median(cpus["vorn"]) / max(statistics.median(cpus[name]), 0.01)
    print(f"vorn / {name} rate: {ratio:.2f}x (goal {goal}); CPU time: {cpu_ratio:.2f}x"
          + (f" (goal {cpu_goal})" if cpu_goal else ""))
print(f"vorn peak RSS {max(peaks['vorn']) / 1024:.1f} MiB (goal: {memory_goal})")
