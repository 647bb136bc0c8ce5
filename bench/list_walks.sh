#!/usr/bin/env bash
# Peak memory of the walks over every page (workflow ls -a, image ls -a, and
# the project walk of project ls and project switch) at their bounds; the
# rows are bench/list_walks.py's.
#   bench/list_walks.sh [tree] [row filter]
# The build tree is the one given, else $BENCH_BUILD_DIR, else build-tests,
# else build (see bench/lib.sh); its vorn and fake_platform are brought up
# to date first. BENCH_VORN and BENCH_FAKE name other binaries (a build to
# compare with). The row filter keeps the rows whose name holds it.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/lib.sh
BENCH_BUILD_DIR=${1:-${BENCH_BUILD_DIR:-}} bench_build vorn fake_platform
exec python3 bench/list_walks.py "${BENCH_VORN:-$bdir/vorn}" "${BENCH_FAKE:-$bdir/tests/fake_platform}" "${2:-}"
