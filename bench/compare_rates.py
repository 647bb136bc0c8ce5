#!/usr/bin/env python3
"""Times a vorn command against curl moving the same bytes, in alternating
runs after one warm-up run each; prints the median rate (MB/s, 10^6 bytes),
the peak memory of each and the ratio. Used by the upload benchmarks:

    compare_rates.py RUNS BYTES TITLE VORN_COMMAND... -- CURL_COMMAND...

A run fails the script when its command fails or vorn's envelope reports a
failure."""
import json
import statistics
import subprocess
import sys
import time

runs, size, title = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
words = sys.argv[4:]
cut = words.index("--")
tools = {"vorn": words[:cut], "curl": words[cut + 1:]}


def once(name):
    t = time.perf_counter()
    r = subprocess.run(["/usr/bin/time", "-f", "%M"] + tools[name], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       text=True)
    secs = time.perf_counter() - t
    if r.returncode != 0:
        sys.exit(f"{name} failed (exit {r.returncode}): {r.stdout[-500:]} {r.stderr[-500:]}")
    if name == "vorn" and json.loads(r.stdout)["exit_code"] != 0:
        sys.exit("vorn reported a failure: " + r.stdout[-500:])
    return size / 1e6 / secs, int(r.stderr.strip().splitlines()[-1])


once("vorn")
once("curl")  # warm-up (page cache)
rates = {"vorn": [], "curl": []}
peaks = {"vorn": [], "curl": []}
for i in range(runs):
    for name in (("vorn", "curl") if i % 2 == 0 else ("curl", "vorn")):
        rate, kib = once(name)
        rates[name].append(rate)
        peaks[name].append(kib)

print(f"{title}, {runs} alternating runs each")
print(f"{'tool':<6} {'median MB/s':>12} {'min':>8} {'max':>8} {'peak RSS MiB':>13}")
for name in ("vorn", "curl"):
    r = rates[name]
    print(f"{name:<6} {statistics.median(r):>12.1f} {min(r):>8.1f} {max(r):>8.1f} {max(peaks[name]) / 1024:>13.1f}")
ratio = statistics.median(rates["vorn"]) / statistics.median(rates["curl"])
print(f"\nvorn / curl rate: {ratio:.2f}x (goal >= 0.8x); vorn peak RSS {max(peaks['vorn']) / 1024:.1f} MiB "
      f"(goal: flat, far below the {size / 2**20:.0f} MiB moved)")
