// vorn against a platform whose texts, codes and zones are crafted to split
// requests, drive the terminal or flood the screen, and against a base_url
// that holds a password.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "jsonv/json.h"
#include "support/fake_platform.h"
#include "support/session_fixture.h"
#include "support/vorn_process.h"

namespace {

using fake::Answer;
using testing::HasSubstr;
using testing::Not;
using testsupport::RunResult;

constexpr const char* kMetaQuery = "/api/data/file/meta/query";
constexpr const char* kDetail = "/api/project/vornProject/getDetailByCode";
constexpr const char* kPage = "/api/project/vornProject/userPageProjects";
constexpr const char* kDict = "/api/system/vornDict/misc/listByParentCode";
constexpr const char* kLogin = "/api/user/vornUserPat/anon/login";
constexpr const char* kInfo = "/api/user/auth/getLoginInfo";
constexpr const char* kUserID = "/chat_svr/get_user_id";

// A code that would end the header it rides in and start a request of its own.
constexpr const char* kSplitJson = R"(p1\r\n\r\nGET /smuggled HTTP/1.1\r\nHost: x\r\nX-Pad:)";
constexpr const char* kSplitYaml = R"("p1\r\n\r\nGET /smuggled HTTP/1.1\r\nHost: x\r\nX-Pad:")";
// A text that would retitle the window, ring, clear the screen, forge a line,
// flip the reading direction and start a C1 control sequence.
constexpr const char* kEvilJson =
    R"(\u001b]0;PWNED\u0007\u001b[2J\r\nforged\u202Etxt.exe\u2066x\u0085\u009b31m\u007f)";

std::string Ok(const std::string& data) { return R"({"code":0,"msg":"ok","data":)" + data + "}"; }

std::string LoginInfo(const std::string& zones) {
  return Ok(R"({"user":{"id":"h1","username":"alice","userExtra":{"preference":{"global":)"
            R"({"defaultZone":"bj","defaultLang":"en"}}}},"visibleZones":)" + zones + "}");
}

// The first thing in `s` that could drive a terminal or disguise text:
// a control byte other than tab and line feed, DEL, an escape that is not
// one of vorn's own colour codes, a C1 control or a bidirectional override.
// Empty when there is none.
std::string Unsafe(const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::string at = " at byte " + std::to_string(i) + ": ..." + s.substr(i > 20 ? i - 20 : 0, 40);
    if (c == 0x1b) {
      const bool colour = s.compare(i, 4, "\x1b[0m") == 0 ||
                          (s.compare(i, 3, "\x1b[3") == 0 && i + 4 < s.size() && s[i + 3] >= '0' &&
                           s[i + 3] <= '7' && s[i + 4] == 'm');
      if (!colour) return "ESC" + at;
      continue;
    }
    if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7f) return "control byte " + std::to_string(c) + at;
    if (c == 0xc2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(s[i + 1]) <= 0x9f) {
      return "C1 control" + at;
    }
    if (c == 0xe2 && i + 2 < s.size()) {
      const auto b1 = static_cast<unsigned char>(s[i + 1]);
      const auto b2 = static_cast<unsigned char>(s[i + 2]);
      if ((b1 == 0x80 && b2 >= 0xaa && b2 <= 0xae) || (b1 == 0x81 && b2 >= 0xa6 && b2 <= 0xa9)) {
        return "bidirectional override" + at;
      }
    }
  }
  return "";
}

class Hostile : public ::testing::Test {
 protected:
  // Signed in to region QOZ-Center (zone yq) with project P1, unless `logged_in`
  // is false; both services point at the fake platform.
  void Config(const std::string& extra = "", bool logged_in = true) {
    env.WriteConfig(testsupport::SessionConfig({.base_url = fp.BaseURL(),
                                                .logged_in = logged_in,
                                                .extra = "ruzivar_base_url: " + fp.BaseURL() +
                                                         "\nlang: en\nlanguage: en\nhistory_enabled: false\n"
                                                         "current_region: QOZ-Center\ncurrent_project: P1\n"
                                                         "available_regions:\n  - QOZ-Center\n  - Beijing\n" +
                                                         extra}));
  }
  bool Smuggled() const {
    for (const auto& r : fp.Requests()) {
      if (r.path.find("smuggled") != std::string::npos || r.HasHeader("X-Pad")) return true;
    }
    return false;
  }

  fake::FakePlatform fp;
  testsupport::VornEnv env;
};

// A code, zone or id from the server that holds control characters is refused
// where it is first read and never saved; a header value from the local
// configuration that would split the request stops it before it is sent.
TEST_F(Hostile, NoHeaderValueSplitsARequest) {
  struct Case {
    const char* name;
    std::string config;
    bool logged_in;
    std::function<void(fake::FakePlatform&)> platform;
    std::vector<std::string> args;
    int exit_code;
    std::string err;           // part of standard error
    std::string saved;         // part of the saved configuration afterwards
  } cases[] = {
      {"project switch: the detail's code", "", true,
       [](fake::FakePlatform& fp) {
         fp.On("GET", kDetail, Answer::Json(Ok(std::string(R"({"code":")") + kSplitJson + R"(","zone":"yq"})")));
       },
       {"project", "switch", "--id", "p1"}, 7,
       R"(project code "p1\r\n\r\nGET /smuggled HTTP/1.1\r\nHost: x\r\nX-Pad:" from the server holds control)",
       "current_project: P1\n"},
      {"project switch: a listed code", "", true,
       [](fake::FakePlatform& fp) {
         fp.On("GET", kPage,
               Answer::Json(Ok(std::string(R"({"total":1,"records":[{"code":")") + kSplitJson +
                               R"(","name":"Alpha","zone":"yq"}]})")));
         fp.On("GET", kDetail, Answer::Json("{}", 500));
       },
       {"project", "switch", "--name", "Alpha"}, 7, "from the server holds control characters",
       "current_project: P1\n"},
      {"project switch: the detail's zone", "", true,
       [](fake::FakePlatform& fp) {
         fp.On("GET", kDetail, Answer::Json(Ok(R"({"code":"P2","zone":"yq\r\nX-Pad: 1"})")));
       },
       {"project", "switch", "--id", "P2"}, 7, R"(project zone "yq\r\nX-Pad: 1" from the server)",
       "current_project: P1\n"},
      {"login: the default project", "", false,
       [](fake::FakePlatform& fp) {
         fp.On("POST", kLogin, Answer::Json(Ok("{}")));
         fp.On("GET", kInfo, Answer::Json(LoginInfo(R"(["bj","yq"])")));
         fp.On("POST", kUserID, Answer::Json(R"({"ret":0,"data":{"user_id":7}})"));
         fp.On("GET", kPage,
               Answer::Json(Ok(std::string(R"({"records":[{"code":")") + kSplitJson + R"(","zone":"yq"}]})")));
       },
       {"auth", "login", "vpat_0123456789abcdef"}, 0,
       "warning: failed to auto-select default project: Internal system error: project code ",
       "current_project: \"\"\n"},
      {"login: the visible zones", "", false,
       [](fake::FakePlatform& fp) {
         fp.On("POST", kLogin, Answer::Json(Ok("{}")));
         fp.On("GET", kInfo, Answer::Json(LoginInfo(std::string(R"(["bj",")") + kSplitJson + R"("])")));
         fp.On("POST", kUserID, Answer::Json(R"({"ret":0,"data":{"user_id":7}})"));
         fp.On("GET", kPage, Answer::Json(Ok(R"({"records":[]})")));
       },
       {"auth", "login", "vpat_0123456789abcdef"}, 0, "", "available_regions:\n  - Beijing\ncurrent_project"},
      {"region switch: the default project", "", true,
       [](fake::FakePlatform& fp) {
         fp.On("GET", kPage,
               Answer::Json(Ok(std::string(R"({"records":[{"code":")") + kSplitJson + R"(","zone":"bj"}]})")));
       },
       {"region", "switch", "Beijing"}, 0, "warning: failed to auto-select default project: ",
       "current_project: \"\"\n"},
      {"region ls: the dictionary", "available_regions: []\n", true,
       [](fake::FakePlatform& fp) {
         fp.On("GET", kDict, Answer::Json(Ok(std::string(R"([{"code":"bj","name":"北京","enabled":true},)") +
                                             R"({"code":")" + kSplitJson + R"(","name":"X","enabled":true},)" +
                                             R"({"code":"sz","name":"Shen\r\nzhen","enabled":true}])")));
       },
       {"region", "ls"}, 0, "", "available_regions:\n  - 北京\ncurrent_project"},
      {"client_app set locally", std::string("client_app: ") + kSplitYaml + "\n", true, nullptr,
       {"data", "ls"}, 7, "create request: invalid header field value for \"X-Client-App\"\n",
       ""},
      {"current_project set locally", std::string("current_project: ") + kSplitYaml + "\n", true, nullptr,
       {"data", "ls"}, 7, "create request: invalid header field value for \"X-Domain-Code\"\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fp.Reset();
    if (c.platform) c.platform(fp);
    Config(c.config, c.logged_in);
    RunResult r = env.Run(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.err));
    EXPECT_FALSE(Smuggled());
    if (!c.platform) {
      EXPECT_TRUE(fp.Requests().empty()) << "nothing is sent";
    }
    const std::string cfg = env.ReadConfig();
    EXPECT_THAT(cfg, HasSubstr(c.saved));
    if (c.platform) {
      EXPECT_THAT(cfg, Not(HasSubstr("smuggled")));
    }
  }
}

// Server text shown inside vorn's own lines and listings in table mode: no
// byte of it can drive the terminal, on standard output or standard error.
TEST_F(Hostile, ServerTextCannotDriveTheTerminal) {
  const std::string evil = kEvilJson;
  const std::string records =
      Ok(R"({"total":2,"records":[{"menuName":")" + evil + R"(","dataType":1,"menuPath":"/Files"},)" +
         R"({"name":")" + evil + R"(","dataType":0,"menuPath":"/Files/","fileSize":"1","sampleId":")" + evil + R"("}]})");
  const std::string evil_error = R"({"code":12345,"msg":")" + evil + R"("})";
  struct Case {
    const char* name;
    bool logged_in;
    std::function<void(fake::FakePlatform&)> platform;
    std::vector<std::string> args;
    int exit_code;
  } cases[] = {
      {"data ls: names", true, [&](fake::FakePlatform& fp) { fp.On("POST", kMetaQuery, Answer::Json(records)); },
       {"data", "ls"}, 0},
      {"data ls -l: cells", true, [&](fake::FakePlatform& fp) { fp.On("POST", kMetaQuery, Answer::Json(records)); },
       {"data", "ls", "-l"}, 0},
      {"data ls: the error line", true,
       [&](fake::FakePlatform& fp) { fp.On("POST", kMetaQuery, Answer::Json(evil_error)); }, {"data", "ls"}, 7},
      {"data ls: an HTML error page", true,
       [&](fake::FakePlatform& fp) {
         fp.On("POST", kMetaQuery, Answer::Text("<html>\x1b]0;PWNED\x07\r\n\xe2\x80\xae</html>", 502));
       },
       {"data", "ls"}, 7},
      {"--debug: the trace lines", true,
       [&](fake::FakePlatform& fp) {
         fp.On("POST", kMetaQuery, Answer::Json(R"({"code":0,"msg":")" + evil + R"(","data":{"records":[]}})"));
       },
       {"data", "ls", "--debug"}, 0},
      {"--debug: a page that is not JSON", true,
       [&](fake::FakePlatform& fp) { fp.On("POST", kMetaQuery, Answer::Text("\x1b]0;PWNED\x07\r\n", 200)); },
       {"data", "ls", "--debug"}, 7},
      {"project switch: the error line", true,
       [&](fake::FakePlatform& fp) {
         fp.On("GET", kDetail, Answer::Json("{}", 500));
         fp.On("GET", kPage, Answer::Json(evil_error));
       },
       {"project", "switch", "--id", "P2"}, 7},
      {"project switch: names in the view", true,
       [&](fake::FakePlatform& fp) {
         fp.On("GET", kDetail, Answer::Json(Ok(R"({"code":"P2","name":")" + evil + R"(","zone":"yq"})")));
       },
       {"project", "switch", "--id", "P2"}, 0},
      {"login: the error line", false,
       [&](fake::FakePlatform& fp) { fp.On("POST", kLogin, Answer::Json(evil_error, 401)); },
       {"auth", "login", "vpat_0123456789abcdef"}, 3},
      {"login: the warning and the view", false,
       [&](fake::FakePlatform& fp) {
         fp.On("POST", kLogin, Answer::Json(Ok("{}")));
         fp.On("GET", kInfo,
               Answer::Json(Ok(R"({"user":{"id":"h1","username":")" + evil +
                               R"(","userExtra":{"preference":{"global":{"defaultZone":"bj"}}}},"visibleZones":["bj"]})")));
         fp.On("POST", kUserID, Answer::Json(R"({"ret":0,"data":{"user_id":7}})"));
         fp.On("GET", kPage, Answer::Json(evil_error));
       },
       {"auth", "login", "vpat_0123456789abcdef"}, 0},
      {"region switch: the warning", true,
       [&](fake::FakePlatform& fp) { fp.On("GET", kPage, Answer::Json(evil_error)); },
       {"region", "switch", "Beijing"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fp.Reset();
    c.platform(fp);
    Config("", c.logged_in);
    RunResult r = env.Run(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
    EXPECT_THAT(r.out + r.err, HasSubstr("PWNED")) << "the text is shown, made harmless";
    EXPECT_EQ(Unsafe(r.out), "") << r.out;
    EXPECT_EQ(Unsafe(r.err), "") << r.err;
  }
}

// An error message keeps its line feeds and tabs, so a list in it reads as
// lines; a carriage return and an escape are still shown, not obeyed.
TEST_F(Hostile, ErrorLinesKeepOnlyLineFeedsAndTabs) {
  fp.On("POST", kMetaQuery, Answer::Json(R"({"code":12345,"msg":"one\r\ntwo\nthree\tfour\u001b[2J"})"));
  Config();
  RunResult r = env.Run({"data", "ls"});
  EXPECT_EQ(r.exit_code, 7) << r.err;
  EXPECT_THAT(r.err, HasSubstr(": one\u240D\ntwo\nthree\tfour\u241B[2J\nbusiness_code: "));
  EXPECT_EQ(Unsafe(r.err), "") << r.err;
}

TEST_F(Hostile, ListingNamesStayOnTheirLinesAndJsonIsUnchanged) {
  fp.On("POST", kMetaQuery,
        Answer::Json(Ok(R"({"records":[{"menuName":"dir\r\nfake","dataType":1},{"name":"a\u202Etxt.exe","dataType":0}]})")));
  Config();
  RunResult r = env.Run({"data", "ls"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "\x1b[34mdir\u240D\u240Afake\x1b[0m\na\uFFFDtxt.exe\n共 2 条，第 1/1 页\n");

  r = env.Run({"data", "ls", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr(R"("name": "dir\r\nfake")"));
  EXPECT_THAT(r.out, HasSubstr("\"name\": \"a\u202Etxt.exe\""));
}

// A non-JSON page quoted in an error is cut to its first 4096 bytes and "…",
// on standard error, in the JSON error and in the history summary.
TEST_F(Hostile, AHugeErrorPageIsCut) {
  std::string page = "<html>" + std::string(5u << 20, 'x') + "</html>";
  fp.On("POST", kMetaQuery, Answer::Text(page, 502));
  Config("history_enabled: true\n");
  RunResult r = env.Run({"data", "ls"});
  ASSERT_EQ(r.exit_code, 7) << r.err.substr(0, 300);
  EXPECT_LT(r.err.size(), 10000u);
  EXPECT_THAT(r.err, HasSubstr("(body: <html>xxx"));
  EXPECT_THAT(r.err, HasSubstr("xxx…)\n"));

  r = env.Run({"data", "ls", "--output", "json"});
  ASSERT_EQ(r.exit_code, 7);
  EXPECT_LT(r.out.size(), 12000u);
  EXPECT_THAT(r.out, HasSubstr("xxx…)"));

  r = env.Run({"history", "ls", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto v = jsonv::Parse(r.out);
  ASSERT_TRUE(v) << r.out.substr(0, 300);
  const auto& rows = v->get("data")->get("records")->as_array();
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& row : rows) {
    const std::string summary = row.get("summary")->as_string();
    EXPECT_EQ(summary.size(), 4096u + std::string("…").size());
    EXPECT_TRUE(summary.ends_with("xxx…"));
  }
  EXPECT_LT(std::filesystem::file_size(env.history_path()), 1u << 20);
}

// A base_url with a password shows it nowhere: not in the trace, not in a
// network error, not in the history.
TEST_F(Hostile, PasswordInBaseURLIsMasked) {
  fp.On("POST", kMetaQuery, Answer::Json(Ok(R"({"records":[]})")));
  const std::string port = std::to_string(fp.port());
  // Port 1 refuses the connection; the login call is not retried.
  struct Case {
    const char* name;
    std::string base_url;
    std::vector<std::string> args;
    int exit_code;
    std::vector<std::string> shown;  // parts of standard error
  } cases[] = {
      {"--debug lines", "http://alice:PASSWORD@127.0.0.1:" + port, {"data", "ls", "--debug"}, 0,
       {"[debug] request POST http://alice:****@127.0.0.1:" + port + "/api/data/file/meta/query?limit=20&page=1\n"}},
      {"a network error", "http://alice:PASSWORD@127.0.0.1:1", {"login", "vpat_0123456789abcdef", "--debug"}, 8,
       {"[debug] network error: Post \"http://alice:****@127.0.0.1:1/api/user/vornUserPat/anon/login\": ",
        "Error: Network connection failed: Post \"http://alice:****@127.0.0.1:1/api/user/vornUserPat/anon/login\": "}},
      {"a user without password", "http://carol@127.0.0.1:1", {"login", "vpat_0123456789abcdef"}, 8,
       {"Post \"http://carol:****@127.0.0.1:1/"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Config("history_enabled: true\nbase_url: " + c.base_url + "\n");
    RunResult r = env.Run(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    for (const auto& part : c.shown) EXPECT_THAT(r.err, HasSubstr(part));
    EXPECT_THAT(r.out + r.err, Not(HasSubstr("PASSWORD")));
  }
  RunResult r = env.Run({"config", "set", "base_url", "https://bob:PASSWORD@platform.example/"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  r = env.Run({"history", "ls", "--output", "json", "--limit", "0"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("vorn config set base_url https://bob:****@platform.example/"));
  EXPECT_THAT(r.out, HasSubstr("Post \\\"http://alice:****@127.0.0.1:1/"));
  EXPECT_THAT(r.out, Not(HasSubstr("PASSWORD")));
}

}  // namespace
