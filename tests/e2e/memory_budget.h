#pragma once
// Runs of vorn held to a memory budget: a signed-in session (region bj,
// current project P1, no history) whose every run gets a 1 GiB address
// space and must end within 512 MiB of resident memory, neither killed nor
// timed out. Skipped under the sanitizers, whose shadow memory alone needs
// more address space than the cap.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "e2e/data_session.h"
#include "support/fake_platform.h"
#include "support/vorn_process.h"

namespace testsupport {

class MemoryBudget : public ::testing::Test {
 protected:
  static constexpr size_t kAddressSpace = size_t{1} << 30;
  static constexpr long kBudgetKiB = 512 * 1024;

  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address space capped only without the sanitizers";
#endif
    datatest::WriteSession(env, fp, "/Files", "history_enabled: false\navailable_regions:\n  - Beijing\n");
    env.LimitAddressSpace(kAddressSpace);
  }

  // Runs vorn against the rules set; the run, its peak checked.
  RunResult RunWithinBudget(const std::vector<std::string>& args) {
    auto r = env.Run(args, "", std::chrono::seconds(180));
    EXPECT_FALSE(r.timed_out);
    EXPECT_NE(r.exit_code, -1) << "killed: " << r.err.substr(0, 300);
    EXPECT_LT(r.peak_rss_kib, kBudgetKiB) << "peak of " << r.peak_rss_kib / 1024 << " MiB";
    return r;
  }

  fake::FakePlatform fp;
  VornEnv env;
};

}  // namespace testsupport
