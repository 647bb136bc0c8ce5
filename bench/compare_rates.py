#!/usr/bin/env python3
"""Times a vorn command against curl moving the same bytes, in alternating
runs after one warm-up run each; prints the median rate (MB/s, 10^6 bytes),
the median CPU time (user and system), the peak memory of each and the
ratios. Used by the upload and download
benchmarks:

    compare_rates.py [--out TOOL=FILE]... [--goal TEXT] [--memory-goal TEXT] [--cpu-goal TEXT]
                     RUNS BYTES TITLE VORN_COMMAND... -- CURL_COMMAND...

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
outputs, goal, memory_goal, cpu_goal = {}, ">= 0.8x", None, None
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
    else:
        sys.exit("unknown option " + key)
runs, size, title = int(args[0]), int(args[1]), args[2]
words = args[3:]
cut = words.index("--")
tools = {"vorn": words[:cut], "curl": words[cut + 1:]}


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


once("vorn")
once("curl")  # warm-up (page cache)
rates = {"vorn": [], "curl": []}
peaks = {"vorn": [], "curl": []}
cpus = {"vorn": [], "curl": []}
for i in range(runs):
    for name in (("vorn", "curl") if i % 2 == 0 else ("curl", "vorn")):
        rate, kib, cpu = once(name)
        rates[name].append(rate)
        peaks[name].append(kib)
        cpus[name].append(cpu)

print(f"{title}, {runs} alternating runs each")
print(f"{'tool':<6} {'median MB/s':>12} {'min':>8} {'max':>8} {'CPU s':>7} {'peak RSS MiB':>13}")
for name in ("vorn", "curl"):
    r = rates[name]
    print(f"{name:<6} {statistics.median(r):>12.1f} {min(r):>8.1f} {max(r):>8.1f} {statistics.median(cpus[name]):>7.2f} "
          f"{max(peaks[name]) / 1024:>13.1f}")
ratio = statistics.median(rates["vorn"]) / statistics.median(rates["curl"])
memory_goal = memory_goal or f"flat, far below the {size / 2**20:.0f} MiB moved"
print(f"\nvorn / curl rate: {ratio:.2f}x (goal {goal}); vorn peak RSS {max(peaks['vorn']) / 1024:.1f} MiB "
      f"(goal: {memory_goal})")
cpu_ratio = statistics.median(cpus["vorn"]) / max(statistics.median(cpus["curl"]), 0.01)
print(f"vorn / curl CPU time: {cpu_ratio:.2f}x" + (f" (goal {cpu_goal})" if cpu_goal else ""))
