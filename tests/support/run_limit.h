#pragma once
// How long one program a test starts (vorn, or a helper such as openssl) may
// run: a guard against a hang, which a machine ten times slower than a loaded
// one still passes; no check of speed (bench/ measures that). Every run is
// counted: a case that starts more programs than its ctest limit covers
// fails, so that a slow machine meets a run's own limit before the case's
// (tests/trees.cmake sets both).
#include <chrono>

namespace testsupport {

inline constexpr std::chrono::seconds kRunLimit{VORN_TEST_RUN_LIMIT};

// Counts one program started by the running case. With VORN_TEST_MOST_RUNS
// set (ctest sets it from the case's limit), a run past that many fails the
// case; with VORN_TEST_RUN_LOG naming a file, a line a run is appended to it:
// the case's name and the folder it runs in (which tells the tree).
void CountRun();

}  // namespace testsupport
