/*
 * Counts the programs each test case starts and fails a case that exceeds its allowance. CountRun
 * raises a counter tied to the current googletest case, logs the run if asked, then compares the
 * count with VORN_TEST_MOST_RUNS.
 */
#include "support/run_limit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

namespace testsupport {

namespace {

std::mutex count_mutex;
const testing::TestInfo* counted_case = nullptr;
long counted_runs = 0;

std::string CaseName(const testing::TestInfo* info) {
  if (info == nullptr) return "(outside a case)";
  return std::string(info->test_suite_name()) + "." + info->name();
}

}  // namespace

void CountRun() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  long runs = 0;
  {
    std::lock_guard<std::mutex> lock(count_mutex);
    // Another TestInfo pointer means another case, so the count restarts at 1.
    if (info != counted_case) {
      counted_case = info;
      counted_runs = 0;
    }
    // Copied under the lock, so the check below uses this call's own number.
    runs = ++counted_runs;
  }
  if (const char* log = std::getenv("VORN_TEST_RUN_LOG"); log != nullptr && *log != '\0') {
    if (FILE* f = std::fopen(log, "a")) {
      std::error_code ec;
      const std::string where = std::filesystem::current_path(ec).string();
      std::fprintf(f, "%s\t%s\n", CaseName(info).c_str(), where.c_str());
      std::fclose(f);
    }
  }
  const char* most = std::getenv("VORN_TEST_MOST_RUNS");
  if (most == nullptr || *most == '\0' || info == nullptr) return;
  const long allowed = std::strtol(most, nullptr, 10);
  // With an allowance of 3, the fourth run is the first to fail the case.
  if (runs > allowed) {
    ADD_FAILURE() << "this case starts more than " << allowed << " programs, each allowed "
                  << kRunLimit.count() << " s, more than its ctest limit covers: name it among the cases "
                  << "with more runs in tests/trees.cmake";
  }
}

}  // namespace testsupport
