#!/usr/bin/env bash
# Measures vorn against the standalone fake platform on 127.0.0.1, each vorn
# row twice: with the command history on (the default, as users run vorn)
# and off. Rows: start-up, local commands, one platform call over HTTP and
# HTTPS beside curl sending the same request, `data ls` of one page of
# 10,000 full file records (about 15 MB of JSON), `workflow ls --all` over
# 5,000 workflows (five pages) and `workflow run --table` with 10, 1,000 and
# 10,000 rows. Prints for each the median wall time, the median processor
# time (user and system: it follows the machine's load much less), the peak
# resident memory and the callgrind instruction count, then the goal ratios
# and the fsync/fdatasync calls of 20 recorded runs (strace); no pass/fail.
# The times come from rounds that run every row once in turn (the larger
# rows in rounds of their own), so that rows compared with each other share
# whatever load the machine had.
#
#   bench/run.sh [runs (default 50)]
#   BENCH_BUILD_DIR=build-release bench/run.sh 20   # another build tree
#   BENCH_HEAVY_RUNS=5 BENCH_CALLGRIND=0 bench/run.sh
#
# The build tree is $BENCH_BUILD_DIR, else build-tests, else build (see
# bench/lib.sh); its vorn and fake_platform are brought up to date first.
# To compare two versions, run the script of the newer one against a build
# tree of each (the rows and the fake answers are the same).
#
# HTTPS: the fake platform serves a certificate of a test authority made for
# this run. vorn finds that authority in a temporary hashed directory named by
# SSL_CERT_DIR; curl is run twice, once with --capath on that directory (and
# --cacert on a file of a certificate that signs nothing here, or curl would
# read its default CA bundle as well) and once with --cacert on a bundle of
# the system's certificates plus the test authority (the way a client that
# reads the whole bundle pays for it).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
runs=${1:-50}
bench_build vorn fake_platform
# No compiled module files left in the source tree.
PYTHONDONTWRITEBYTECODE=1 exec python3 bench/measure.py "$bdir" "$runs"
