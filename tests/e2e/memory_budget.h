#pragma once
// Runs of vorn held to a memory budget: a signed-in session (region bj,
// current project P1, no history) whose every run gets a 1 GiB address
// space and must end within 512 MiB of resident memory, neither killed nor
// timed out. Skipped under the sanitizers, whose shadow memory alone needs
// more address space than the cap.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/data_session.h"
#include "support/run_limit.h"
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
    auto r = env.Run(args, "", kRunLimit);
    EXPECT_FALSE(r.timed_out);
    EXPECT_NE(r.exit_code, -1) << "killed: " << r.err.substr(0, 300);
    EXPECT_LT(r.peak_rss_kib, kBudgetKiB) << "peak of " << r.peak_rss_kib / 1024 << " MiB";
    return r;
  }

  // The same with vorn's standard output written to the file `out` instead
  // of this process, its peak as /usr/bin/time finds it: a long listing
  // never stands in this process, and a process forked from this one, which
  // holds the answers it serves, would count the pages it shares with it.
  RunResult RunWithinBudgetTo(const std::vector<std::string>& args, const std::filesystem::path& out) {
    const std::filesystem::path peak = out.string() + ".peak";
    std::vector<std::string> argv = {"/usr/bin/time", "-q", "-f", "%M", "-o", peak.string(), "/bin/sh", "-c",
                                     R"(exec "$0" "$@" >"$VORN_TEST_OUT")", VornBinary()};
    argv.insert(argv.end(), args.begin(), args.end());
    auto vars = env.Environment();
    vars["VORN_TEST_OUT"] = out.string();
    auto r = RunProgram(argv, vars, "", kRunLimit, env.home(),
                        {.address_space_limit = kAddressSpace});
    std::ifstream in(peak);
    r.peak_rss_kib = 0;
    in >> r.peak_rss_kib;
    EXPECT_FALSE(r.timed_out);
    EXPECT_NE(r.exit_code, -1) << "killed: " << r.err.substr(0, 300);
    EXPECT_GT(r.peak_rss_kib, 0);
    EXPECT_LT(r.peak_rss_kib, kBudgetKiB) << "peak of " << r.peak_rss_kib / 1024 << " MiB";
    return r;
  }

  fake::FakePlatform fp;
  VornEnv env;
};

}  // namespace testsupport
