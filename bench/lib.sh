# Shared by the benchmark scripts (sourced from the source folder).
#
# bench_build TARGET...: picks the build tree and brings the targets up to
# date; sets `bdir`. The tree is $BENCH_BUILD_DIR when set, else build-tests,
# else build when it was configured with the tests and build-tests is
# missing. The fakes and the benchmark programs are built only with the
# tests, so a tree configured without them is configured again with
# -DVORN_TESTS=ON, and a missing one is made a Release tree with the tests.
bench_build() {
  if [ -n "${BENCH_BUILD_DIR:-}" ]; then
    bdir=$BENCH_BUILD_DIR
  elif [ ! -d build-tests ] && grep -qx 'VORN_TESTS:BOOL=ON' build/CMakeCache.txt 2>/dev/null; then
    bdir=build
  else
    bdir=build-tests
  fi
  if [ ! -f "$bdir/CMakeCache.txt" ]; then
    cmake -S . -B "$bdir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=ON >/dev/null
  elif ! grep -qx 'VORN_TESTS:BOOL=ON' "$bdir/CMakeCache.txt"; then
    echo "bench: configuring $bdir with the tests (-DVORN_TESTS=ON)" >&2
    cmake -S . -B "$bdir" -DVORN_TESTS=ON >/dev/null
  fi
  local type
  type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$bdir/CMakeCache.txt" 2>/dev/null || true)
  [ "$type" = Release ] || echo "bench: warning: $bdir is a ${type:-default} build, not Release" >&2
  cmake --build "$bdir" --target "$@" >/dev/null
}
