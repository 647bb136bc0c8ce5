// The platform client's behaviour as a user meets it, through a real command:
// `vorn region switch` reads the user's default project in the new region (an
// idempotent call) and reports a failure of it as a warning line carrying the
// mapped error's text, then saves the configuration.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <sstream>

#include "config/token_bundle.h"
#include "jsonv/json.h"
#include "support/fake_platform.h"
#include "support/test_certs.h"
#include "support/session_fixture.h"
#include "support/socket_compat.h"
#include "support/vorn_process.h"

namespace {

constexpr const char* kPage = "/api/project/vornProject/userPageProjects";
constexpr const char* kDict = "/api/system/vornDict/misc/listByParentCode";
constexpr const char* kWarn = "warning: failed to auto-select default project: ";

// Counts the lines that begin with prefix: rfind from position 0 can match nowhere else, so the
// same text in the middle of a line does not count. A last line without a line break is counted
// too.
size_t CountLines(const std::string& text, std::string_view prefix) {
  size_t n = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

// mars is already in available_regions, so the switch needs no dictionary request and the project
// page is the one call under test. current_project starts as "old", which makes its later clearing
// visible.
std::string SwitchConfig(const std::string& base_url, const std::string& lang) {
  testsupport::SessionOptions o;
  o.base_url = base_url;
  o.extra = "lang: " + lang + "\nclient_app: vorn-e2e\ncurrent_region: 北京\ncurrent_project: old\n"
            "available_regions: [北京, mars]\n";
  return testsupport::SessionConfig(o);
}

// A loopback port with nothing listening on it.
int ClosedPort() {
  // The socket is bound but never listens, so connections to its port are refused.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free one, which getsockname can report once bind has run.
  a.sin_port = 0;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  int port = ntohs(a.sin_port);
  testsupport::CloseSocket(fd);
  return port;
}

struct Case {
  const char* name;
  fake::Answer answer;
  std::string lang;
  std::string warning;  // after the fixed prefix; a trailing "*" matches any rest
  // Requests in total, the first included: 3 means two retries.
  size_t attempts;
};

// Changes its own copy, so that a body built by Answer::Code can be paired with an HTTP error
// status.
fake::Answer WithStatus(fake::Answer a, int status) {
  a.status = status;
  return a;
}

// Shows how an answer turns into an error text. An HTTP error status is judged before the code in
// the body, so 401 with code 10609 reads as not logged in and is tried once, while the same code
// without that status is a timeout and is tried three times. A code without a row of its own falls
// to the project module's text, as 41999 and 5 do.
TEST(ClientThroughCommand, AnswersBecomeErrors) {
  const Case cases[] = {
      {"non-JSON 502", fake::Answer::Text("<html>bad gateway</html>", 502), "en",
       "Internal system error: parse response: *", 1},
      {"blank body 200", fake::Answer::Json("   "), "en", "Internal system error: parse response: *", 1},
      {"401", fake::Answer::Json(R"({"code":60001,"msg":"x"})", 401), "en", "Not logged in: x", 1},
      {"403", fake::Answer::Json(R"({"code":0,"msg":"denied"})", 403), "en", "Permission denied: denied", 1},
      {"other 4xx", fake::Answer::Json("{}", 418), "en", "HTTP 418 error", 1},
      {"empty 500 is not retried", fake::Answer::Json("", 500), "en", "Service error", 1},
      {"503 with message_i18n", fake::Answer::Json(R"({"message_i18n":"维护中"})", 503), "en", "Service error: 维护中", 1},
      // A registry code selects its row whichever command asked.
      {"registry code", fake::Answer::Code(41001, "gone"), "en", "Project not found: gone", 1},
      {"registry code of the region rows", fake::Answer::Code(70101, "gone"), "en",
       "Region not available or unknown: gone", 1},
      {"unknown code under the project module", fake::Answer::Code(41999, "huh"), "en",
       "Unknown project module error: huh", 1},
      {"message before message_i18n (en)", fake::Answer::Json(R"({"code":5,"message":"a","message_i18n":"b"})"), "en",
       "Unknown project module error: a", 1},
      {"message_i18n before message (zh)", fake::Answer::Json(R"({"code":5,"message":"a","message_i18n":"b"})"), "zh",
       "Unknown project module error: b", 1},
      {"only message (zh)", fake::Answer::Json(R"({"code":5,"message":"a"})"), "zh", "Unknown project module error: a", 1},
      {"network-class code is retried twice", fake::Answer::Code(10609, "slow"), "en", "Network request timed out: slow", 3},
      {"not-logged-in code", fake::Answer::Code(60001, "who"), "en", "Not logged in: who", 1},
      {"HTTP 401 with a network-class code is not retried", WithStatus(fake::Answer::Code(10609, "slow"), 401), "en",
       "Not logged in: slow", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform fp;
    fp.On("GET", kPage, c.answer);
    testsupport::VornEnv env;
    env.WriteConfig(SwitchConfig(fp.BaseURL(), c.lang));
    auto r = env.Run({"region", "switch", "mars", "--output", "json", "--debug"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::string want = std::string(kWarn) + c.warning;
    // The warning comes after the debug lines. Searching back from size - 2 steps over the final
    // line break: in "a\nb\n" the search starts at index 2, finds the break at 1 and leaves "b\n".
    // With a single line rfind gives npos, and npos + 1 is 0, which keeps the whole text.
    std::string last_line = r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1);
    if (!want.empty() && want.back() == '*') {
      want.pop_back();
      EXPECT_EQ(last_line.rfind(want, 0), 0u) << r.err;
    } else {
      EXPECT_EQ(last_line, want + "\n") << r.err;
    }
    EXPECT_EQ(fp.Count("GET", kPage), c.attempts);
    // One request line per attempt, so the log is a second count beside the platform's own.
    EXPECT_EQ(CountLines(r.err, "[debug] request GET " + fp.BaseURL() + kPage + "?limit=1&page=1"), c.attempts) << r.err;
    // An attempt ends in a response line or, when the body is not JSON, in a parse error line, so
    // the two together match the attempts.
    EXPECT_EQ(CountLines(r.err, "[debug] response http=") + CountLines(r.err, "[debug] parse error: "), c.attempts)
        << r.err;
    // The failed look-up leaves the new region without a project.
    EXPECT_NE(env.ReadConfig().find("current_project: \"\"\n"), std::string::npos);
  }
}

// With no server there is no answer to map: the call is tried three times and logged as a network
// error each time, yet the user sees one warning and exit code 0.
TEST(ClientThroughCommand, NoAnswerIsRetried) {
  testsupport::VornEnv env;
  std::string base = "http://127.0.0.1:" + std::to_string(ClosedPort());
  env.WriteConfig(SwitchConfig(base, "en"));
  auto r = env.Run({"region", "switch", "mars", "--debug"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(CountLines(r.err, "[debug] request GET "), 3u) << r.err;
  EXPECT_EQ(CountLines(r.err, "[debug] network error: "), 3u) << r.err;
  EXPECT_EQ(CountLines(r.err, std::string(kWarn) + "Network timeout or connection failed: "), 1u) << r.err;
}

// The route would hand out project p if the connection were accepted. The certificate is signed by
// no known authority, so the handshake fails before a request is sent: three tries, as with a
// closed port, and nothing counted on the platform.
TEST(ClientThroughCommand, SelfSignedCertificateIsRefused) {
  testsupport::TempDir dir;
  std::string cert, key;
  ASSERT_TRUE(fake::MakeSelfSignedCert(dir.path().string(), cert, key));
  fake::FakePlatform fp(fake::Options::Tls(cert, key));
  fp.On("GET", kPage, fake::Answer::Json(R"({"code":0,"data":{"records":[{"code":"p"}]}})"));
  testsupport::VornEnv env;
  env.WriteConfig(SwitchConfig(fp.BaseURL(), "en"));
  auto r = env.Run({"region", "switch", "mars", "--debug"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(CountLines(r.err, "[debug] network error: "), 3u) << r.err;
  EXPECT_EQ(CountLines(r.err, std::string(kWarn) + "Network timeout or connection failed: "), 1u) << r.err;
  EXPECT_EQ(fp.Count("GET", kPage), 0u);
}

// No available_regions are configured here, so the region is first looked up in the dictionary;
// there the name Mars yields the code mars, which the second request carries in X-Zone.
TEST(ClientThroughCommand, Headers) {
  fake::FakePlatform fp;
  fp.On("GET", kPage, fake::Answer::Json(R"({"code":0,"data":{"records":[]}})"));
  fp.On("GET", kDict, fake::Answer::Json(R"({"code":0,"data":[{"code":"mars","name":"Mars","enabled":true}]})"));
  testsupport::VornEnv env;
  testsupport::SessionOptions o;
  o.base_url = fp.BaseURL() + "//";  // trailing slashes of the base URL are dropped
  o.access_token = "tok-h";
  o.extra = "client_app: app-h\ncurrent_project: old\nlang: en\n";
  env.WriteConfig(testsupport::SessionConfig(o));
  auto r = env.Run({"region", "switch", "Mars"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto reqs = fp.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  // The dictionary: client app and token, no domain headers.
  EXPECT_EQ(reqs[0].path, kDict);
  EXPECT_EQ(reqs[0].Header("X-Client-App"), "app-h");
  EXPECT_EQ(reqs[0].Header("X-Access-Token"), "tok-h");
  for (const char* h : {"X-Domain-Type", "X-Zone", "X-Domain-Code", "projectId"}) EXPECT_FALSE(reqs[0].HasHeader(h)) << h;
  // The project page: the domain headers of the new region (the project was emptied first).
  EXPECT_EQ(reqs[1].path, kPage);
  EXPECT_EQ(reqs[1].Header("X-Domain-Type"), "21");
  EXPECT_EQ(reqs[1].Header("X-Zone"), "mars");
  EXPECT_EQ(reqs[1].Header("X-Client-App"), "app-h");
  EXPECT_EQ(reqs[1].Header("X-Access-Token"), "tok-h");
  EXPECT_FALSE(reqs[1].HasHeader("X-Domain-Code"));
  EXPECT_FALSE(reqs[1].HasHeader("projectId"));
}

// A new token in an answer's header is stored along with its expiry, even when the answer itself
// is a 401. Without an expiry header two hours are assumed, and the same token again leaves the
// stored expiry as it was.
TEST(ClientThroughCommand, TokenRotationIsSavedBySwitch) {
  struct RotCase {
    const char* name;
    fake::Answer answer;
    std::string want_token;
    std::string want_expiry;  // "+2h": about two hours ahead, local offset
  } cases[] = {
      {"with expiry",
       fake::Answer::Json(R"({"code":0,"data":{"records":[]}})")
           .Header("X-Access-Token", "tok-2")
           .Header("X-Token-Expires-At", "2030-01-02T03:04:05Z"),
       "tok-2", "2030-01-02T03:04:05Z"},
      {"without expiry", fake::Answer::Json(R"({"code":0,"data":{"records":[]}})").Header("X-Access-Token", "tok-3"),
       "tok-3", "+2h"},
      {"same token", fake::Answer::Json(R"({"code":0,"data":{"records":[]}})").Header("X-Access-Token", "tok"), "tok",
       "9999-12-31T23:59:59Z"},
      {"on a refused answer", fake::Answer::Json(R"({"code":0,"msg":"no"})", 401).Header("X-Access-Token", "tok-4"),
       "tok-4", "+2h"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform fp;
    fp.On("GET", kPage, c.answer);
    testsupport::VornEnv env;
    env.WriteConfig(SwitchConfig(fp.BaseURL(), "en"));
    auto before = std::chrono::system_clock::now();
    auto r = env.Run({"region", "switch", "mars"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto stored = testsupport::ReadStoredToken(env.ReadConfig());
    EXPECT_EQ(stored.access_token, c.want_token);
    if (c.want_expiry == "+2h") {
      auto t = config::ParseExpiryTime(stored.expires_at);
      ASSERT_TRUE(t) << stored.expires_at;
      // Whole minutes, rounded down. If before is 10:00:00.7 and the expiry is stored as 12:00:00,
      // the gap is 119 minutes 59.3 seconds and counts as 119, hence the margin around 120.
      auto ahead = std::chrono::duration_cast<std::chrono::minutes>(*t - before).count();
      EXPECT_GE(ahead, 119) << stored.expires_at;
      EXPECT_LE(ahead, 121) << stored.expires_at;
      // The date and time fill the first 19 characters, so what follows must be the offset alone,
      // without fractions of a second.
      EXPECT_EQ(stored.expires_at.substr(19), "+08:00") << stored.expires_at;  // local time, TZ=Asia/Shanghai
    } else {
      EXPECT_EQ(stored.expires_at, c.want_expiry);
    }
    // The next run sends the stored token.
    fp.On("GET", kPage, fake::Answer::Json(R"({"code":0,"data":{"records":[]}})"));
    // This time the answer has no token header, so the token seen in the request comes from the
    // saved file.
    r = env.Run({"region", "switch", "mars"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(fp.Requests().back().Header("X-Access-Token"), c.want_token);
  }
}

TEST(ClientThroughCommand, RotatedTokenIsLostWithoutASave) {
  // `region ls` saves only when it fetched a non-empty list; here the list is empty.
  fake::FakePlatform fp;
  fp.On("GET", kDict, fake::Answer::Json(R"({"code":0,"data":[]})").Header("X-Access-Token", "tok-lost"));
  testsupport::VornEnv env;
  testsupport::SessionOptions o;
  o.base_url = fp.BaseURL();
  o.extra = "lang: en\n";
  env.WriteConfig(testsupport::SessionConfig(o));
  auto before = env.ReadConfig();
  auto r = env.Run({"region", "ls"});
  // An empty list exits with 5, and the file stays the same to the byte, so tok-lost is gone when
  // the process ends.
  EXPECT_EQ(r.exit_code, 5) << r.err;
  EXPECT_EQ(env.ReadConfig(), before);
  EXPECT_EQ(fp.Requests().at(0).Header("X-Access-Token"), "tok");
}

}  // namespace
