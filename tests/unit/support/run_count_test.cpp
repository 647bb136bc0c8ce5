#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "support/run_limit.h"
#include "support/scoped_env.h"

namespace {

using testsupport::CountRun;
using testsupport::ScopedEnv;

// A case may start as many programs as its ctest limit covers, and fails at
// the first run past them: a slow machine then meets a run's own limit
// before the case's.
TEST(RunCount, ARunPastTheCaseLimitFailsTheCase) {
  ScopedEnv log("VORN_TEST_RUN_LOG", std::nullopt);
  ScopedEnv most("VORN_TEST_MOST_RUNS", "2");
  CountRun();
  CountRun();
  EXPECT_NONFATAL_FAILURE(CountRun(), "more than 2 programs");
}

TEST(RunCount, EachCaseCountsItsOwnRuns) {
  ScopedEnv log("VORN_TEST_RUN_LOG", std::nullopt);
  ScopedEnv most("VORN_TEST_MOST_RUNS", "1");
  // Where the whole program runs in one process, the case above counted
  // three runs before this one.
  CountRun();
}

TEST(RunCount, NoLimitWithoutTheSetting) {
  ScopedEnv log("VORN_TEST_RUN_LOG", std::nullopt);
  ScopedEnv most("VORN_TEST_MOST_RUNS", std::nullopt);
  for (int i = 0; i < 5; ++i) CountRun();
}

}  // namespace
