// The container gate as far as it goes without the network: the saved
// session's checks, and the identity asked for only when a workspace status
// must be queried.
#include <gtest/gtest.h>

#include "codes/names.h"
#include "config/config.h"
#include "terminal/session.h"

namespace {

// The project is read from the path: "task-p12-abc" belongs to P12.
constexpr const char* kURL = "https://ws.example.invalid/task-p12-abc/";

// The rows follow the order of the checks: URL and token, then project, then task id. Projects
// compare without regard to case, so "p12" matches, and an empty current project skips that
// comparison. Without a task id there is no status to query, and the client is handed out without
// asking for the identity.
TEST(OpenSession, SavedSessionChecksAndWhenTheIdentityIsAsked) {
  struct Case {
    const char* name;
    std::string url, token, project, task_id;
    int code;  // 0: the client is handed out
    bool asks_identity;
  } cases[] = {
      {"no url", "", "tok", "P12", "t1", codes::kTerminalNotOpen, false},
      {"blank token", kURL, "  ", "P12", "t1", codes::kTerminalNotOpen, false},
      {"another project's container", kURL, "tok", "P7", "t1", codes::kTerminalOtherProject, false},
      {"no task id: no status query", kURL, "tok", "p12", "", 0, false},
      {"no current project", kURL, "tok", "", "", 0, false},
      {"a task id asks the identity first", kURL, "tok", "P12", "t1", codes::kTerminalNotLoggedIn, true},
  };
  for (const auto& c : cases) {
    config::Config cfg;
    cfg.TerminalURL = c.url;
    cfg.TerminalToken = c.token;
    cfg.CurrentProject = c.project;
    cfg.TerminalTaskID = c.task_id;
    int asked = 0;
    // The callback counts its calls and always fails, so a row that needs the identity stops here
    // with kTerminalNotLoggedIn and never reaches the network.
    auto identity = [&asked]() -> tl::expected<terminal::Identity, codes::CliError> {
      ++asked;
      return tl::unexpected(codes::New(codes::kTerminalNotLoggedIn, codes::ErrorDetail("not logged in")));
    };
    std::vector<std::string> warnings;
    auto got = terminal::OpenSession(cfg, identity, [&](const std::string& w) { warnings.push_back(w); });
    if (c.code == 0) {
      // Both the result and the client inside it must be set.
      EXPECT_TRUE(got && *got) << c.name;
    } else {
      ASSERT_FALSE(got) << c.name;
      EXPECT_EQ(got.error().CliCode(), c.code) << c.name;
    }
    EXPECT_EQ(asked, c.asks_identity ? 1 : 0) << c.name;
    EXPECT_TRUE(warnings.empty()) << c.name;
  }
}

TEST(OpenSession, AnotherProjectNamesBoth) {
  config::Config cfg;
  cfg.TerminalURL = kURL;
  cfg.TerminalToken = "tok";
  // With no task id saved, the mismatch is the only thing that can fail here. The error gives the
  // project as "P12" although the URL spells it in lower case.
  cfg.CurrentProject = "P7";
  auto got = terminal::OpenSession(cfg, [] { return terminal::Identity{}; }, [](const std::string&) {});
  ASSERT_FALSE(got);
  const jsonv::Value& d = got.error().data;
  ASSERT_TRUE(d.is_object());
  EXPECT_EQ(d.get("session_project")->as_string(), "P12");
  EXPECT_EQ(d.get("current_project")->as_string(), "P7");
  EXPECT_EQ(d.get("error")->as_string(), "saved container belongs to project P12, current project is P7");
}

}  // namespace
