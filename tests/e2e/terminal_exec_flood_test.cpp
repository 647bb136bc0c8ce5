// vorn terminal exec against a daemon whose output never ends, or inflates
// far beyond what it sends: the run stops at 64 MiB of output, in bounded
// memory, and says so.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "container_fixture.h"
#include "support/run_limit.h"

namespace {

using fake::FakeExecd;
using terminaltest::Container;

// One event of about 1 MiB of output.
std::string BigEvent() { return R"({"type":"stdout","text":")" + std::string(size_t{1} << 20, 'x') + "\"}"; }

TEST(TerminalExecFlood, OutputStopsAt64MiBInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers need far more address space than the limit leaves";
#endif
  struct Case {
    const char* name;
    fake::Answer answer;
    std::string format;
  } cases[] = {
      {"endless", FakeExecd::Events({BigEvent()}, {}, true), "table"},
      {"endless", FakeExecd::Events({BigEvent()}, {}, true), "json"},
      // About 128 MiB once inflated, from well under 1 MiB on the wire.
      {"gzip", FakeExecd::GzipEvents(BigEvent(), 128), "json"},
  };
  constexpr size_t kCap = size_t{64} << 20;
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.format);
    Container k;
    k.Config();
    k.SessionS1();
    k.fx.OnRun("s1", {FakeExecd::Events({}), std::move(c.answer)});
    // A run that kept reading would outlast the test's limit (the daemon's
    // time-out is ten minutes).
    auto r = k.s.env.Run({"terminal", "exec", "--timeout", "600", "--output", c.format, "yes"}, "",
                         testsupport::kRunLimit, {}, {.address_space_limit = uint64_t{1} << 30});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 1) << r.err.substr(0, 2000);
    // Includes what the test process held when it forked: an upper bound.
    EXPECT_LE(r.peak_rss_kib, 256 * 1024);
    const std::string error = "execd run stream: output larger than 64 MiB";
    if (c.format == "table") {
      EXPECT_THAT(r.err, testing::StartsWith("Error: Container exec failed: " + error + "\n"));
      continue;
    }
    auto env = jsonv::Parse(r.out);
    ASSERT_TRUE(env && env->get("data")) << r.out.substr(0, 2000);
    const jsonv::Value* data = env->get("data");
    EXPECT_EQ(data->get("error")->as_string(), error);
    // Whole events, as many as fit.
    const std::string& out = data->get("stdout")->as_string();
    EXPECT_EQ(out.size(), (kCap / ((size_t{1} << 20) + 1)) * ((size_t{1} << 20) + 1));
    EXPECT_EQ(out.find_first_not_of("x\n"), std::string::npos);
  }
}

}  // namespace
