// vorn auth login / vorn login against the fake platform (which also stands
// in for the assistant service through ruzivar_base_url).
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "config/token_bundle.h"
#include "jsonv/json.h"
#include "support/envelope.h"
#include "support/fake_platform.h"
#include "support/held_lock.h"
#include "support/keyring_session.h"
#include "support/session_fixture.h"
#include "support/vorn_process.h"

namespace {

using fake::Answer;
using testsupport::Code;
using testsupport::ParseOut;
using testsupport::RunResult;

// A successful login calls four endpoints in a fixed order: kLogin checks the token, kInfo
// describes the user, kUserID turns the user's id into the assistant's numeric id, and kPage
// supplies the default project. A failure in the first two ends the login; a failure in the last
// two only gives a warning.
constexpr const char* kLogin = "/api/user/vornUserPat/anon/login";
constexpr const char* kInfo = "/api/user/auth/getLoginInfo";
constexpr const char* kPage = "/api/project/vornProject/userPageProjects";
constexpr const char* kUserID = "/chat_svr/get_user_id";
// Long enough to be shown in part: masked output keeps its first 12 characters, "vpat_0123456",
// and adds "...hidden". A five-character token is hidden whole.
constexpr const char* kPAT = "vpat_0123456789abcdef";

// The tests trace these values into the output: "hash-1" becomes the `sub` of the assistant
// request, the zones bj and yq appear as Beijing and QOZ-Center, and defaultLang picks the
// language of the success message. TableInBothLanguages edits this text in place, so it must keep
// one "en-US".
constexpr const char* kInfoBody =
    R"({"code":0,"data":{"user":{"id":"hash-1","username":"alice","userExtra":{"preference":{"global":)"
    R"({"defaultZone":"bj","defaultLang":"en-US"}}}},"visibleZones":["bj","yq"]}})";

constexpr const char* kStoreHintEN =
    "Without a Secret Service, set VORN_MASTER_KEY (Base64 of 32 bytes, e.g. from `openssl rand -base64 32`) "
    "for every vorn command, or run `vorn config set encrypt false` to store the token in plain text";
constexpr const char* kStoreHintZH =
    "未运行 Secret Service 时，请为每次 vorn 命令设置环境变量 VORN_MASTER_KEY（32 字节的 Base64，"
    "例如 `openssl rand -base64 32` 的输出），或运行 `vorn config set encrypt false` 以明文存储令牌";

// A member that is absent or not a string yields "<not text>", so a comparison with "" passes only
// when the member is there and holds an empty string.
std::string Str(const jsonv::Value& v, std::string_view key) {
  const jsonv::Value* m = v.get(key);
  return m != nullptr && m->is_string() ? m->as_string() : std::string("<not text>");
}

// Runs vorn with one fake server playing both services and a private home directory for its
// configuration. SetUp makes every step of a login succeed, and each test then overrides the one
// answer or setting it is about.
class Login : public ::testing::Test {
 protected:
  // Table-driven tests also call this between cases, after fp.Reset(), to bring back the default
  // answers and a logged-out configuration. Answers registered afterwards for the same method and
  // path take the place of these, so overrides must come after the call.
  void SetUp() override {
    fp.On("POST", kLogin, Answer::Json(R"({"code":0,"data":{"expireAt":"2030-01-02 03:04:05"}})"));
    fp.On("GET", kInfo, Answer::Json(kInfoBody));
    fp.On("GET", kPage, Answer::Json(R"({"code":0,"data":{"records":[{"code":"P-7","name":"Genomes","zone":"yq"}]}})"));
    fp.On("POST", kUserID, Answer::Json(R"({"ret":0,"data":{"user_id":4242}})"));
    WriteConfig("lang: en\n");
  }
  // A logged-out configuration pointing both services at the fake platform.
  void WriteConfig(const std::string& extra, bool encrypt = false) {
    // The assistant's base URL ends in a slash on purpose: the request must still arrive at
    // exactly kUserID, without a doubled slash. Encryption is off unless asked for, so that most
    // tests need neither a keyring nor a master key.
    env.WriteConfig("base_url: " + fp.BaseURL() + "\nruzivar_base_url: " + fp.BaseURL() +
                    "/\nencrypt: " + (encrypt ? "true" : "false") + "\n" + extra);
  }
  RunResult Run(const std::vector<std::string>& args, const std::string& in = "") { return env.Run(args, in); }
  // Returns the token of the first login request recorded, so a test that logs in repeatedly has
  // to reset the fake before each run or it would read an earlier run's token.
  std::string LoginToken() {
    for (const auto& r : fp.Requests()) {
      if (r.path == kLogin) return r.Header("X-Access-Token");
    }
    return "<no login request>";
  }

  fake::FakePlatform fp;
  testsupport::VornEnv env;
};

// Follows one login from the requests through the saved configuration to the JSON output. The
// request count is exact, so an additional call or a retry fails the test.
TEST_F(Login, FullLoginRequestsConfigAndPayload) {
  auto r = Run({"auth", "login", kPAT, "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");

  auto reqs = fp.Requests();
  ASSERT_EQ(reqs.size(), 4u);
  EXPECT_EQ(reqs[0].method + " " + reqs[0].path, std::string("POST ") + kLogin);
  EXPECT_EQ(reqs[0].Header("X-Access-Token"), kPAT);
  // The token travels in the header alone; the login request has no body.
  EXPECT_EQ(reqs[0].body, "");
  EXPECT_EQ(reqs[1].method + " " + reqs[1].path, std::string("GET ") + kInfo);
  EXPECT_EQ(reqs[1].Header("X-Access-Token"), kPAT);
  EXPECT_EQ(reqs[2].path, kUserID);
  EXPECT_EQ(reqs[2].body, R"({"sub":"hash-1"})");
  EXPECT_FALSE(reqs[2].HasHeader("X-Access-Token"));  // the assistant identifies the user by sub alone
  EXPECT_EQ(reqs[2].Header("X-Client-App"), "vorn-cloud-cli");
  // This request is the one that asks for the numeric id, so there is none to send yet.
  EXPECT_FALSE(reqs[2].HasHeader("ruzivar-user-id"));
  EXPECT_EQ(reqs[3].path, kPage);

  const std::string cfg = env.ReadConfig();
  auto stored = testsupport::ReadStoredToken(cfg);
  EXPECT_EQ(stored.access_token, kPAT);
  // The platform's time has no zone and is stored as UTC. The output below shows the same moment
  // eight hours later, 11:04:05 instead of 03:04:05.
  EXPECT_EQ(stored.expires_at, "2030-01-02T03:04:05Z");
  EXPECT_NE(cfg.find("current_user: alice"), std::string::npos) << cfg;
  EXPECT_NE(cfg.find("username: alice"), std::string::npos) << cfg;
  // The service answers with the number 4242, but it is saved as quoted text so that YAML reads it
  // back as a string.
  EXPECT_NE(cfg.find("user_id: \"4242\""), std::string::npos) << cfg;
  EXPECT_NE(cfg.find("current_project: P-7"), std::string::npos) << cfg;
  EXPECT_NE(cfg.find("current_region: QOZ-Center"), std::string::npos) << cfg;  // the project's zone wins
  EXPECT_NE(cfg.find("- Beijing"), std::string::npos) << cfg;
  // The login time comes from the clock, so only its shape can be checked; the quote is optional
  // because YAML allows the value either way.
  EXPECT_TRUE(std::regex_search(cfg, std::regex("login_time: \"?\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}"))) << cfg;

  auto out = ParseOut(r.out);
  EXPECT_EQ(Str(out, "message"), "Login successful");
  const jsonv::Value& d = *out.get("data");
  EXPECT_EQ(Str(d, "username"), "alice");
  EXPECT_EQ(Str(d, "user_id"), "4242");
  EXPECT_EQ(d.get("user_id_hint"), nullptr);
  EXPECT_EQ(Str(d, "token"), "vpat_0123456...hidden");
  EXPECT_EQ(Str(d, "token_expires_at"), "2030-01-02 11:04:05");  // Asia/Shanghai
  EXPECT_EQ(Str(d, "current_project"), "P-7");
  EXPECT_EQ(Str(d, "current_project_name"), "Genomes");
  EXPECT_EQ(Str(d, "current_region"), "QOZ-Center");
  EXPECT_EQ(jsonv::Write(*d.get("available_regions")), R"(["Beijing","QOZ-Center"])");
  EXPECT_TRUE(d.get("saved")->as_bool());
}

// The positional argument beats --token, which beats VORN_PAT, which beats standard input. Each
// source is trimmed and a blank one counts as absent: "   " as the argument lets " flag-token "
// through as "flag-token". From standard input only the first line is used, without its CR.
TEST_F(Login, TokenSourcesInOrder) {
  struct Case {
    std::vector<std::string> args;
    std::string env_pat;
    std::string stdin_text;
    std::string want;
  } cases[] = {
      {{"login", "arg-token-0001", "--token", "flag-token"}, "env-token", "", "arg-token-0001"},
      {{"login", "   ", "--token", " flag-token "}, "env-token", "", "flag-token"},
      {{"login", "--token", " "}, " env-token ", "", "env-token"},
      {{"login"}, "  ", "piped-token\r\nrest\n", "piped-token"},
      {{"auth", "login", "-t", "short-flag"}, "", "", "short-flag"},
  };
  for (const auto& c : cases) {
    fp.Reset();
    SetUp();
    if (c.env_pat.empty()) {
      // The environment outlives an iteration, so a case without a variable has to remove the one
      // set by an earlier case.
      env.UnsetEnv("VORN_PAT");
    } else {
      env.SetEnv("VORN_PAT", c.env_pat);
    }
    auto args = c.args;
    args.insert(args.end(), {"--output", "json"});
    auto r = Run(args, c.stdin_text);
    ASSERT_EQ(r.exit_code, 0) << c.want << ": " << r.err;
    EXPECT_EQ(LoginToken(), c.want);
    // The prompt belongs on standard error exactly when the token is read from standard input,
    // which here are the cases with stdin_text. Standard output stays pure JSON.
    EXPECT_EQ(r.err.find("Paste your Personal Access Token") != std::string::npos, c.stdin_text != "") << r.err;
  }
}

// The output language follows the user's preference from the login info: the second half prints
// Chinese although its configuration says `lang: en`. Labels stay in English while messages and
// values are translated.
TEST_F(Login, TableInBothLanguages) {
  auto r = Run({"login", kPAT, "--show-secrets"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("Login successful\n")) << r.out;
  for (const char* label : {"Username", "User ID", "Token Expires", "Login Time", "Saved", "Current Region",
                            "Current Project Name", "Available Regions"}) {
    EXPECT_NE(r.out.find(label), std::string::npos) << label << "\n" << r.out;
  }
  EXPECT_NE(r.out.find(kPAT), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Beijing, QOZ-Center"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("User ID Hint"), std::string::npos);

  // A Chinese user, a token that never expires and no project.
  fp.Reset();
  // No data at all counts as success with a token that never expires.
  fp.On("POST", kLogin, Answer::Json(R"({"code":0,"data":null})"));
  std::string zh_info = kInfoBody;
  zh_info.replace(zh_info.find("en-US"), 5, "zh-CN");
  fp.On("GET", kInfo, Answer::Json(zh_info));
  fp.On("GET", kPage, Answer::Json(R"({"code":0,"data":{"records":[]}})"));
  // The id arrives as text here and as a number in SetUp; the login has to accept both.
  fp.On("POST", kUserID, Answer::Json(R"({"ret":0,"data":{"user_id":"77"}})"));
  WriteConfig("lang: en\n");
  r = Run({"login", "short"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("登录成功\n")) << r.out;
  EXPECT_NE(r.out.find("永不过期"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("已隐藏"), std::string::npos) << r.out;
  // Without a project the name row is dropped but the project row stays. The first search would
  // also match "Current Project Name", so the second one is needed to tell them apart.
  EXPECT_NE(r.out.find("Current Project "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Current Project Name"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("北京"), std::string::npos) << r.out;

  r = Run({"login", "short", "--output", "json"});
  auto d = *ParseOut(r.out).get("data");
  // A token without expiry is null in the JSON, while the configuration stores the kNeverExpires
  // time for it.
  EXPECT_TRUE(d.get("token_expires_at")->is_null());
  EXPECT_TRUE(d.get("current_project_name")->is_null());
  EXPECT_EQ(Str(d, "token"), "已隐藏");
  EXPECT_EQ(testsupport::ReadStoredToken(env.ReadConfig()).expires_at, config::kNeverExpires);
}

// Covers the forms an expiry can take. 1700000000 is read as Unix seconds, 22:13:20 UTC, and shown
// as 06:13:20 the next day in Shanghai. neverExpire outranks expireAt, ignores case and spaces,
// and counts as true even as a number too large for a double. The text "null" is passed over in
// favour of expiresAt, whose +08:00 offset is stored unchanged.
TEST_F(Login, ExpiryFromTheAnswer) {
  struct Case {
    std::string data;
    std::string stored;
    std::string shown;  // "" for null
  } cases[] = {
      {R"({"expireAt":1700000000})", "2023-11-14T22:13:20Z", "2023-11-15 06:13:20"},
      {R"({"neverExpire":" Yes ","expireAt":1700000000})", "9999-12-31T23:59:59Z", ""},
      {R"({"neverExpire":1e400,"expireAt":1700000000})", "9999-12-31T23:59:59Z", ""},
      {R"({"expireAt":"null","expiresAt":"2030-01-02T03:04:05+08:00"})", "2030-01-02T03:04:05+08:00",
       "2030-01-02 03:04:05"},
      {R"("text")", "9999-12-31T23:59:59Z", ""},
  };
  for (const auto& c : cases) {
    fp.Reset();
    SetUp();
    fp.On("POST", kLogin, Answer::Json(R"({"code":0,"data":)" + c.data + "}"));
    auto r = Run({"login", kPAT, "--output", "json"});
    ASSERT_EQ(r.exit_code, 0) << c.data << r.err;
    EXPECT_EQ(testsupport::ReadStoredToken(env.ReadConfig()).expires_at, c.stored) << c.data;
    const jsonv::Value out = ParseOut(r.out);
    const jsonv::Value* shown = out.get("data")->get("token_expires_at");
    if (c.shown.empty()) {
      EXPECT_TRUE(shown->is_null()) << c.data;
    } else {
      EXPECT_EQ(shown->as_string(), c.shown) << c.data;
    }
  }
}

// Every failure must leave the configuration byte for byte as it was, so that a failed attempt
// does not log out the user already signed in. A refused token gives 60003 and missing access
// 60008, both with exit code 3; server errors and unreadable answers give 99999 with exit code 7.
TEST_F(Login, FailuresLeaveTheConfigAlone) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string stdin_text;
    std::function<void(fake::FakePlatform&)> setup;
    int code;
    int exit;
  } cases[] = {
      {"method", {"login", kPAT, "--method", "pat"}, "", nullptr, 60002, 2},
      {"empty stdin", {"login"}, "", nullptr, 60002, 2},
      {"http 401", {"login", kPAT}, "",
       [](fake::FakePlatform& f) { f.On("POST", kLogin, Answer::Json(R"({"code":401,"msg":"bad token"})", 401)); },
       60003, 3},
      {"rejecting code", {"login", kPAT}, "",
       [](fake::FakePlatform& f) { f.On("POST", kLogin, Answer::Code(123456, "nope")); }, 60003, 3},
      {"expired", {"login", kPAT}, "",
       [](fake::FakePlatform& f) { f.On("POST", kLogin, Answer::Json(R"({"code":0,"data":{"expired":true}})")); },
       60003, 3},
      {"expired beyond the largest double", {"login", kPAT}, "",
       [](fake::FakePlatform& f) {
         // As with neverExpire, a number beyond the double range counts as true, and it outranks
         // the expireAt next to it.
         f.On("POST", kLogin, Answer::Json(R"({"code":0,"data":{"expired":1e400,"expireAt":1700000000}})"));
       },
       60003, 3},
      {"http 403", {"login", kPAT}, "",
       [](fake::FakePlatform& f) { f.On("POST", kLogin, Answer::Json(R"({"code":0})", 403)); }, 60008, 3},
      {"no zones", {"login", kPAT}, "",
       [](fake::FakePlatform& f) { f.On("GET", kInfo, Answer::Json(R"({"code":0,"data":{"visibleZones":[]}})")); },
       60008, 3},
      {"http 500", {"login", kPAT}, "",
       [](fake::FakePlatform& f) { f.On("POST", kLogin, Answer::Json(R"({"code":500})", 500)); }, 99999, 7},
      {"broken answer", {"login", kPAT}, "",
       [](fake::FakePlatform& f) { f.On("GET", kInfo, Answer::Text("<html>", 200)); }, 99999, 7},
  };
  for (const auto& c : cases) {
    fp.Reset();
    SetUp();
    testsupport::SessionOptions o;
    o.base_url = fp.BaseURL();
    o.access_token = "earlier-token";
    o.extra = "lang: en\ncurrent_user: bob\n";
    // Replaces the logged-out configuration from SetUp with bob's session, which gives the
    // comparison below an earlier token to lose.
    env.WriteConfig(testsupport::SessionConfig(o));
    const std::string before = env.ReadConfig();
    // The first two cases fail on their arguments or input and have no setup; calling an empty
    // std::function would throw.
    if (c.setup) c.setup(fp);
    auto args = c.args;
    args.insert(args.end(), {"--output", "json"});
    auto r = Run(args, c.stdin_text);
    EXPECT_EQ(r.exit_code, c.exit) << c.name << ": " << r.out << r.err;
    EXPECT_EQ(Code(ParseOut(r.out)), c.code) << c.name << r.out;
    EXPECT_EQ(env.ReadConfig(), before) << c.name;
    EXPECT_EQ(r.out.find("Login successful"), std::string::npos) << c.name;
  }
}

TEST_F(Login, NoAnswerIsANetworkFailure) {
  WriteConfig("lang: en\n");
  // Nothing is expected to listen on port 1, so the connection fails without any HTTP answer. The
  // configuration is spelled out in full to allow the literal comparison at the end.
  env.WriteConfig("base_url: http://127.0.0.1:1\nencrypt: false\nlang: en\n");
  auto r = Run({"login", kPAT, "--output", "json"});
  EXPECT_EQ(r.exit_code, 8) << r.out << r.err;
  EXPECT_EQ(Code(ParseOut(r.out)), 60005);
  EXPECT_EQ(env.ReadConfig(), "base_url: http://127.0.0.1:1\nencrypt: false\nlang: en\n");
}

// The details keep the two wordings apart: api_msg is what the platform said, detail_message_en is
// the command's own text, and the error object carries the latter.
TEST_F(Login, InvalidTokenDetails) {
  fp.On("POST", kLogin, Answer::Json(R"({"code":401,"msg":"bad token"})", 401));
  auto r = Run({"login", kPAT, "--output", "json"});
  auto out = ParseOut(r.out);
  EXPECT_EQ(Code(out), 60003);
  const jsonv::Value& detail = *out.get("data");
  EXPECT_EQ(detail.get("http_status")->number(), 401) << r.out;
  EXPECT_EQ(out.get("error")->get("detail")->get("message")->as_string(), "PAT is invalid, expired, or revoked");
  EXPECT_EQ(Str(detail, "api_msg"), "bad token");
  EXPECT_EQ(Str(detail, "detail_message_en"), "PAT is invalid, expired, or revoked");
}

// Surplus arguments are refused before any request is sent. The top-level login and logout are
// short forms, so their schemas report the full "auth ..." names.
TEST_F(Login, ArgumentChecks) {
  auto r = Run({"login", "a", "b"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("accepts at most 1 arg(s), received 2"), std::string::npos) << r.err;
  EXPECT_TRUE(fp.Requests().empty());

  r = Run({"login", "--schema"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Str(ParseOut(r.out), "command"), "auth login");
  r = Run({"logout", "--describe"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Str(ParseOut(r.out), "command"), "auth logout");

  auto top = Run({"login", "--help"});
  auto grouped = Run({"auth", "login", "--help"});
  // Only the text before "Usage:" can be equal, since the usage lines spell out different command
  // paths.
  EXPECT_EQ(top.out.substr(0, top.out.find("Usage:")), grouped.out.substr(0, grouped.out.find("Usage:")));
}

// Holding the configuration's lock file makes the final save fail after the platform has accepted
// the token. The command must then report 90003 rather than success, because the next command
// would find no token.
TEST_F(Login, SaveFailureIsAFailedLogin) {
  std::filesystem::create_directories(env.home() / ".vorn");
  testsupport::HeldLock lock((env.home() / ".vorn" / "config.yaml.lock").string());
  const std::string before = env.ReadConfig();
  auto r = Run({"login", kPAT, "--output", "json"});
  lock.Release();
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  auto out = ParseOut(r.out);
  EXPECT_EQ(Code(out), 90003);
  EXPECT_TRUE(Str(*out.get("data"), "error").starts_with("save config: ")) << r.out;
  EXPECT_EQ(r.out.find("Login successful"), std::string::npos);
  EXPECT_EQ(env.ReadConfig(), before);
}

TEST_F(Login, AssistantUserIDIsAskedNotTakenFromTheToken) {
  // A token whose claims name user 999: a hint only; the service's answer counts.
  const std::string jwt = "eyJhbGciOiJub25lIn0.eyJ1c2VySWQiOjk5OX0.sig";
  auto r = Run({"login", jwt, "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Str(*ParseOut(r.out).get("data"), "user_id"), "4242");

  // The service fails: a warning, no id and the hint, even though the claims carry one.
  fp.On("POST", kUserID, Answer::Json(R"({"ret":1,"msg":"unknown user"})"));
  // Failing to resolve the id does not fail the login: the exit code stays 0 and the cause goes to
  // standard error.
  r = Run({"login", jwt, "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("warning: failed to resolve ruzivar user_id: ruzivar get_user_id for hash-1: ruzivar POST "
                       "/chat_svr/get_user_id failed (ret=1): unknown user"),
            std::string::npos)
      << r.err;
  auto d = *ParseOut(r.out).get("data");
  EXPECT_EQ(Str(d, "user_id"), "");
  // This hint is in Chinese even with `lang: en` and an en-US user.
  EXPECT_EQ(Str(d, "user_id_hint"),
            "Ruzivar 数字 user_id 未解析；请确认 getLoginInfo 返回 user.id 且 Pathmate get_user_id 可用");
  EXPECT_EQ(env.ReadConfig().find("user_id: \"999\""), std::string::npos);
}

// The default project is a convenience, so a 502 from its lookup only warns. With no project zone
// to take precedence, the region falls back to the user's defaultZone, bj.
TEST_F(Login, ProjectLookupFailureIsAWarning) {
  fp.On("GET", kPage, Answer::Json(R"({"code":0})", 502));
  auto r = Run({"login", kPAT, "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("warning: failed to auto-select default project: "), std::string::npos) << r.err;
  auto d = *ParseOut(r.out).get("data");
  EXPECT_EQ(Str(d, "current_project"), "");
  EXPECT_EQ(Str(d, "current_region"), "Beijing");  // the user's default zone
}

// Skipped where the keyring tools are not installed, but a keyring that is installed and does not
// start is a failure.
TEST_F(Login, EncryptedTokenWithARealKeyring) {
  if (!testsupport::KeyringSession::Available()) GTEST_SKIP() << "no keyring tools";
  std::string why;
  testsupport::KeyringSession* keyring = testsupport::KeyringSession::Shared(&why);
  ASSERT_NE(keyring, nullptr) << why;
  env.SetEnv("DBUS_SESSION_BUS_ADDRESS", keyring->bus_address());
  WriteConfig("lang: en\n", true);
  auto r = Run({"login", kPAT, "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string cfg = env.ReadConfig();
  EXPECT_NE(cfg.find("token: aes256gcm:"), std::string::npos) << cfg;
  EXPECT_EQ(cfg.find(kPAT), std::string::npos) << cfg;

  // The next command reads the token back.
  fp.On("POST", "/api/user/vornUserPat/logout", Answer::Json(R"({"code":0})"));
  r = Run({"logout", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Str(ParseOut(r.out), "message"), "Logout successful");
  // Logout sends the original token, which shows that the encrypted value was decrypted by a
  // separate process using the key in the keyring.
  EXPECT_EQ(fp.Requests().back().Header("X-Access-Token"), kPAT);
}

// The ability to encrypt is checked before the network is used: no request goes out and the
// configuration is unchanged. The command does not fall back to plain text by itself; the user has
// to choose that.
TEST_F(Login, EncryptWithoutKeyringRefuses) {
  WriteConfig("lang: en\n", true);
  const std::string before = env.ReadConfig();
  auto r = Run({"login", kPAT, "--output", "json"});
  EXPECT_EQ(r.exit_code, 7) << r.out << r.err;
  auto out = ParseOut(r.out);
  EXPECT_EQ(Code(out), 99999);
  EXPECT_TRUE(Str(*out.get("data"), "error").starts_with("store pat: ")) << r.out;
  EXPECT_EQ(Str(*out.get("data"), "hint"),
            "无法加密保存令牌：请确认 OS 密钥环可用，或运行 `vorn config set encrypt false` 以明文存储");
  // The hint line says what to set where no Secret Service runs.
  EXPECT_EQ(Str(*out.get("data"), "detail_hint_en"), kStoreHintEN);
  EXPECT_EQ(Str(*out.get("data"), "detail_hint_zh"), kStoreHintZH);
  // The data carries the hint in both languages, while the error object has only the one for the
  // configured language.
  EXPECT_EQ(Str(*out.get("error"), "hint"), kStoreHintEN);
  EXPECT_TRUE(fp.Requests().empty());
  EXPECT_EQ(env.ReadConfig(), before);

  struct Case {
    const char* lang;
    const char* first_line;
    const char* hint;
  } cases[] = {
      {"en", "Error: Internal system error: store pat: ", kStoreHintEN},
      {"zh", "Error: 系统内部错误: store pat: ", kStoreHintZH},
  };
  // The technical cause stays in English under both languages; only the leading message and the
  // hint are translated. As no login info has been fetched, `lang` alone decides the language
  // here.
  const std::string cause = "config token store: encrypt: no AES master key available (OS keyring unreachable)\n";
  for (const auto& c : cases) {
    WriteConfig(std::string("lang: ") + c.lang + "\n", true);
    auto table = Run({"login", kPAT});
    EXPECT_EQ(table.exit_code, 7) << table.err;
    EXPECT_EQ(table.err, c.first_line + cause + "business_code: 99999\nhint: " + c.hint + "\n");
  }
}

}  // namespace
