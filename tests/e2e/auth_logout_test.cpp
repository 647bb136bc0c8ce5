// vorn auth logout / vorn logout against the fake platform.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "history/store.h"
#include "jsonv/json.h"
#include "support/envelope.h"
#include "support/fake_platform.h"
#include "support/held_lock.h"
#include "support/session_fixture.h"
#include "support/vorn_process.h"

namespace {

using fake::Answer;
using testsupport::Code;
using testsupport::ParseOut;
using testsupport::RunResult;
namespace fs = std::filesystem;

constexpr const char* kLogout = "/api/user/vornUserPat/logout";
// Shared session text of two kinds: the session keys that a logout blanks (current_*, user_id,
// login_time) and the account entry (username, regions, data_cwd) that a plain logout keeps. The
// tests tell the two apart by searching the saved file for these exact texts.
constexpr const char* kSession =
    "lang: en\ncurrent_user: alice\ncurrent_region: Beijing\ncurrent_project: P-1\nuser_id: \"42\"\n"
    "login_time: \"2026-01-01 10:00:00\"\nusername: alice\navailable_regions:\n  - Beijing\ndata_cwd: /Files/x\n";

class Logout : public ::testing::Test {
 protected:
  // The endpoint succeeds by default; a test that needs a failure registers the same route again
  // after this, and that later answer must win.
  void SetUp() override { fp.On("POST", kLogout, Answer::Json(R"({"code":0})")); }
  // Each call sets up the config afresh from the fixture's own platform address, so call it before
  // the run under test. The default expiry lies far ahead, so a token counts as current unless a
  // test passes a past date.
  void Write(bool logged_in, const std::string& extra = kSession, const std::string& expires = "9999-12-31T23:59:59Z") {
    testsupport::SessionOptions o;
    o.base_url = fp.BaseURL();
    o.logged_in = logged_in;
    o.expires_at = expires;
    o.extra = extra;
    env.WriteConfig(testsupport::SessionConfig(o));
  }
  // The content "x" is no real database; it serves only to show that the files get deleted, so the
  // run under test should pass --no-history.
  void MakeHistory() {
    fs::create_directories(env.history_path().parent_path());
    for (const char* suffix : {"", "-wal", "-shm"}) std::ofstream(env.history_path().string() + suffix) << "x";
  }
  RunResult Run(const std::vector<std::string>& args) { return env.Run(args); }

  fake::FakePlatform fp;
  testsupport::VornEnv env;
};

TEST_F(Logout, WithStoredTokenClearsTheSession) {
  Write(true, kSession, "2000-01-01T00:00:00Z");  // an expired token still counts
  // The surplus positional argument must be accepted without changing the result.
  auto r = Run({"auth", "logout", "extra-arg", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // An ASSERT, because the next line indexes the first request.
  ASSERT_EQ(fp.Count("POST", kLogout), 1u);
  EXPECT_EQ(fp.Requests()[0].Header("X-Access-Token"), "tok");
  auto out = ParseOut(r.out);
  EXPECT_EQ(out.get("message")->as_string(), "Logout successful");
  const jsonv::Value& d = *out.get("data");
  EXPECT_EQ(d.get("logged_out_user")->as_string(), "alice");
  EXPECT_FALSE(d.get("purged")->as_bool());
  // Compared as text, so the order counts. Only the three current_* keys are reported, though
  // user_id, login_time and the token are blanked as well.
  EXPECT_EQ(jsonv::Write(*d.get("cleared_context")), R"(["current_user","current_region","current_project"])");
  EXPECT_TRUE(d.get("logout_time")->as_string().ends_with("+08:00"));

  const std::string cfg = env.ReadConfig();
  // Cleared keys stay in the file with an empty value, and the expiry becomes null. The trailing
  // newline in each text proves that nothing follows the value.
  for (const char* cleared : {"current_user: \"\"\n", "current_region: \"\"\n", "current_project: \"\"\n",
                              "user_id: \"\"\n", "login_time: \"\"\n", "token: \"\"\n", "token_expires_at: null\n"}) {
    EXPECT_NE(cfg.find(cleared), std::string::npos) << cleared << "\n" << cfg;
  }
  EXPECT_NE(cfg.find("username: alice"), std::string::npos) << cfg;
  EXPECT_NE(cfg.find("data_cwd: /Files/x"), std::string::npos) << cfg;
  EXPECT_NE(cfg.find("  - Beijing"), std::string::npos) << cfg;
}

TEST_F(Logout, PlatformFailureIsAWarning) {
  Write(true);
  fp.On("POST", kLogout, Answer::Json(R"({"code":401})", 401));
  auto r = Run({"logout"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.err.starts_with("warning: pat logout endpoint failed: ")) << r.err;
  EXPECT_TRUE(r.out.starts_with("Logout successful\n")) << r.out;
  EXPECT_NE(r.out.find("Logged Out User"), std::string::npos);
  // The local token goes even when the platform refuses the call, so a failing endpoint can't keep
  // the user logged in here.
  EXPECT_EQ(testsupport::ReadStoredToken(env.ReadConfig()).access_token, "");
}

TEST_F(Logout, WithoutTokenChangesNothing) {
  Write(false);
  // The whole text is kept, so even a rewrite that only reordered keys would fail the comparison.
  const std::string before = env.ReadConfig();
  auto r = Run({"logout", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(fp.Requests().empty());
  EXPECT_EQ(env.ReadConfig(), before);
  auto out = ParseOut(r.out);
  EXPECT_EQ(out.get("message")->as_string(), "Not logged in; no logout needed");
  // The config still names alice and a region, yet without a token nothing is reported as cleared:
  // an empty array, and an empty user name.
  EXPECT_EQ(jsonv::Write(*out.get("data")->get("cleared_context")), "[]");
  EXPECT_EQ(out.get("data")->get("logged_out_user")->as_string(), "");

  // This config now holds lang twice, en and then zh; the Chinese message expected below shows
  // that the later one counts.
  Write(false, std::string(kSession) + "lang: zh\n");
  r = Run({"logout"});
  EXPECT_TRUE(r.out.starts_with("当前未登录，无需退出\n")) << r.out;
  EXPECT_EQ(r.out.find("Logged Out User"), std::string::npos);
}

TEST_F(Logout, UnreadableTokenIsRemoved) {
  // Answers "not logged in" as with no token at all, but here the file does change: both the token
  // and its expiry must leave it.
  Write(false, std::string(kSession) + "token: aes256gcm:AAAA\ntoken_expires_at: '2030-01-01T00:00:00Z'\n");
  auto r = Run({"logout", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ParseOut(r.out).get("message")->as_string(), "Not logged in; no logout needed");
  const std::string cfg = env.ReadConfig();
  EXPECT_EQ(cfg.find("aes256gcm"), std::string::npos) << cfg;
  EXPECT_EQ(cfg.find("2030-01-01"), std::string::npos) << cfg;
  EXPECT_TRUE(fp.Requests().empty());
}

TEST_F(Logout, PurgeRemovesUserEntryAndHistoryFiles) {
  Write(false);
  MakeHistory();
  // Without --no-history the run would record itself after the purge and create the database
  // again, as the next test shows.
  auto r = Run({"logout", "--purge", "--no-history", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Copies the value, since the parsed document is a temporary that ends with this statement.
  auto d = *ParseOut(r.out).get("data");
  EXPECT_TRUE(d.get("purged")->as_bool());
  for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_FALSE(fs::exists(env.history_path().string() + suffix));
  const std::string cfg = env.ReadConfig();
  EXPECT_EQ(cfg.find("username: alice"), std::string::npos) << cfg;
  EXPECT_EQ(cfg.find("- Beijing"), std::string::npos) << cfg;
  EXPECT_NE(cfg.find("current_user: alice"), std::string::npos) << cfg;  // stale session keys stay
}

// Recorded runs leave their rows in the write-ahead log beside the database.
// The purge removes all three files; the purge run's own row then starts a
// new database, which must not take up the old log's rows.
TEST_F(Logout, PurgeRemovesTheLogOfRecordedRuns) {
  Write(false);
  // Three runs without --no-history, so three rows exist before the purge.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Run({"help"}).exit_code, 0);
  for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_TRUE(fs::exists(env.history_path().string() + suffix));

  auto r = Run({"logout", "--purge", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  auto store = history::Store::Open(env.history_path().string());
  ASSERT_TRUE(store) << store.error().message;
  auto rows = store->List(0, "", "");
  ASSERT_TRUE(rows) << rows.error().message;
  // The three help rows are gone, and the one left is the purge run's own.
  ASSERT_EQ(rows->size(), 1u);
  // The command is recorded in a normal form: flags ordered by name, so output precedes purge, and
  // the bare --purge written as true.
  EXPECT_EQ(rows->front().command, "vorn logout --output json --purge true");
  (void)store->Close();

  r = Run({"logout", "--purge", "--no-history", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_FALSE(fs::exists(env.history_path().string() + suffix));
}

TEST_F(Logout, PurgeLeavesAFolderAlone) {
  Write(false);
  // A non-empty folder stands where the database file belongs; the purge must not delete it
  // recursively, and warns while still exiting with 0.
  fs::create_directories(env.history_path() / "keep");
  std::ofstream(env.history_path() / "keep" / "file") << "data";
  auto r = Run({"logout", "--purge", "--no-history"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("warning: failed to remove history: "), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(env.history_path() / "keep" / "file"));
}

TEST_F(Logout, PurgeFromJSONInput) {
  // Text is accepted for purge regardless of case and surrounding spaces, but a number, null or
  // "yes" is refused. An explicit --purge=false beats a true in the JSON.
  struct Case {
    std::vector<std::string> args;
    std::string env_json;
    int exit;
    bool purged;
  } cases[] = {
      {{"--json", R"({"purge":" TRUE "})"}, "", 0, true},
      {{"--json", R"({"purge":false})"}, "", 0, false},
      {{}, R"({"purge":true})", 0, true},
      {{"--purge=false", "--json", R"({"purge":true})"}, "", 0, false},
      {{"--json", R"({"purge":1})"}, "", 2, false},
      {{"--json", R"({"purge":null})"}, "", 2, false},
      {{"--json", R"({"purge":"yes"})"}, "", 2, false},
      {{"--json", "{broken"}, "", 2, false},
  };
  for (const auto& c : cases) {
    // Written anew for each case, because a purging case before it has removed the account entry.
    Write(false);
    // The environment outlives a case, so the variable must be unset, or the third case's JSON
    // would reach the fourth.
    if (c.env_json.empty()) {
      env.UnsetEnv("VORN_JSON_PARAM");
    } else {
      env.SetEnv("VORN_JSON_PARAM", c.env_json);
    }
    std::vector<std::string> args = {"auth", "logout", "--no-history", "--output", "json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = Run(args);
    ASSERT_EQ(r.exit_code, c.exit) << c.args.back() << r.out << r.err;
    auto out = ParseOut(r.out);
    if (c.exit != 0) {
      EXPECT_EQ(Code(out), 60101) << r.out;
      continue;
    }
    EXPECT_EQ(out.get("data")->get("purged")->as_bool(), c.purged) << c.args.back();
  }
}

TEST_F(Logout, SaveFailureReportsNothingCleared) {
  Write(true);
  const std::string before = env.ReadConfig();
  // Holding the config's lock file for the whole run makes the save fail; the error must then not
  // claim any cleared context, and the file must stay as it was.
  testsupport::HeldLock lock((env.home() / ".vorn" / "config.yaml.lock").string());
  auto r = Run({"logout", "--output", "json"});
  lock.Release();
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  auto out = ParseOut(r.out);
  EXPECT_EQ(Code(out), 90003) << r.out;
  EXPECT_EQ(r.out.find("cleared_context"), std::string::npos) << r.out;
  EXPECT_EQ(env.ReadConfig(), before);
}

}  // namespace
