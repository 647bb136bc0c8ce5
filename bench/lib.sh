# Shared by the benchmark scripts (sourced from the source folder).
#
# bench_build TARGET...: picks the build tree and brings the targets up to
# date; sets `bdir`. The tree is $BENCH_BUILD_DIR when set, else build-tests,
# else build (both Release trees with the tests, as scripts/test makes
# them); when none exists, build-tests is configured first.
bench_build() {
  if [ -n "${BENCH_BUILD_DIR:-}" ]; then
    bdir=$BENCH_BUILD_DIR
  elif [ -d build-tests ] || [ ! -d build ]; then
    bdir=build-tests
  else
    bdir=build
  fi
  if [ ! -f "$bdir/build.ninja" ] && [ ! -f "$bdir/Makefile" ]; then
    cmake -S . -B "$bdir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=ON >/dev/null
  fi
  local type
  type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$bdir/CMakeCache.txt" 2>/dev/null || true)
  [ "$type" = Release ] || echo "bench: warning: $bdir is a ${type:-default} build, not Release" >&2
  cmake --build "$bdir" --target "$@" >/dev/null
}
