#pragma once
// The time limit of one run of vorn that reads, writes or holds tens of
// megabytes, in the cases that hold it to a memory budget: a guard against a
// hang that a heavily loaded machine still passes, no check of speed. Set
// with the cases' own ctest limits in tests/trees.cmake.
#include <chrono>

namespace testsupport {

inline constexpr std::chrono::seconds kHeavyRunLimit{VORN_HEAVY_RUN_LIMIT};

}  // namespace testsupport
