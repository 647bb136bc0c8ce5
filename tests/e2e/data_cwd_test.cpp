// `vorn data cd` and `vorn data pwd` end to end against the fake platform.
#include <gtest/gtest.h>

#include "data_session.h"

namespace {

using datatest::Json;
using datatest::kMetaQuery;
using fake::Answer;

// A look-up answer with one folder record. Its menuName is fixed at "c", so cases that store
// another path, such as /Files/a/b/y, show that the stored value comes from the argument and not
// from this answer.
const char* kFound = R"({"code":0,"data":{"records":[{"menuName":"c","dataType":1}],"total":1}})";
// Absence is told by the empty list alone: the code is 0, as for a hit.
const char* kNone = R"({"code":0,"data":{"records":[],"total":0}})";

// Reads the value back from the config text, so tests check what was written and not only what was
// printed. A missing key gives "", the same as an empty value.
std::string StoredCwd(const testsupport::VornEnv& env) {
  std::string y = env.ReadConfig();
  size_t p = y.find("data_cwd: ");
  if (p == std::string::npos) return "";
  // 10 is the length of "data_cwd: ". For "data_cwd: /Files\n" at p = 0 the newline is at 16, so 6
  // characters are taken. Without a newline the count is huge and substr stops at the end of the
  // text.
  std::string v = y.substr(p + 10, y.find('\n', p) - p - 10);
  // The size check keeps a lone quote from being taken for a pair.
  if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') v = v.substr(1, v.size() - 2);
  return v;
}

TEST(DataCd, RootShortcutsNeedNoRequest) {
  // Only the first element spells out its type; the list's element type is deduced from it. Each
  // argument gets its own environment, so a stored path cannot carry over.
  for (std::vector<std::string> args : {std::vector<std::string>{"/"}, {".."}, {"/.."}}) {
    testsupport::VornEnv env;
    fake::FakePlatform fp;
    datatest::WriteSession(env, fp, "/Files");
    std::vector<std::string> cmd = {"data", "cd"};
    cmd.insert(cmd.end(), args.begin(), args.end());
    auto r = env.Run(cmd);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "/Files\n");
    EXPECT_EQ(fp.Requests().size(), 0u);
    EXPECT_EQ(StoredCwd(env), "/Files");
  }
}

TEST(DataCd, ExactLookupAndStore) {
  struct Case {
    // The argument is resolved against this folder: "../c" in /Files/a/b gives /Files/a/c, which
    // the request splits into menuPath /Files/a and menuName c. For /Files itself no menuPath is
    // sent.
    const char* cwd;
    // Backslashes become slashes but do not make the argument absolute, so \Files\x lands below
    // the current folder. An empty argument keeps the folder, yet still costs one look-up.
    const char* arg;
    // Null leaves the body unchecked; the request itself is still required.
    const char* body;
    const char* stored;
  } cases[] = {
      {"/Files/a/b", "../c",
       R"({"projectId":"P1","zone":"bj","recursion":0,"menuPath":"/Files/a","menuName":"c","preciseQuery":1,"status":0,"delFlag":0,"dataType":1})",
       "/Files/a/c"},
      {"/Files/a/b", "./x/../y/", nullptr, "/Files/a/b/y"},
      {"/Files", "/Files",
       R"({"projectId":"P1","zone":"bj","recursion":0,"menuName":"Files","preciseQuery":1,"status":0,"delFlag":0,"dataType":1})",
       "/Files"},
      {"/Files", "\\Files\\x", nullptr, "/Files/Files/x"},
      {"/Files/q", "", nullptr, "/Files/q"},
  };
  for (const auto& c : cases) {
    testsupport::VornEnv env;
    fake::FakePlatform fp;
    datatest::WriteSession(env, fp, c.cwd);
    fp.On("POST", kMetaQuery, Answer::Json(kFound));
    auto r = env.Run({"data", "cd", c.arg, "--output", "json"});
    ASSERT_EQ(r.exit_code, 0) << c.arg << r.err;
    // Must stop the test here, because the body check below indexes the first request.
    ASSERT_EQ(fp.Requests().size(), 1u) << c.arg;
    if (c.body) {
      EXPECT_EQ(fp.Requests()[0].body, c.body);
    }
    auto envl = Json(r.out);
    EXPECT_EQ(envl.get("data")->get("path")->as_string(), c.stored) << r.out;
    EXPECT_EQ(StoredCwd(env), c.stored) << c.arg;
  }
}

// A miss ends the process with 0 in all three formats; only the JSON envelope carries the failure,
// as exit_code 5 with a null error.
TEST(DataCd, NotFoundIsASoftOutcome) {
  testsupport::VornEnv env;
  fake::FakePlatform fp;
  datatest::WriteSession(env, fp, "/Files/a");
  fp.On("POST", kMetaQuery, Answer::Json(kNone));
  auto t = env.Run({"data", "cd", "file.txt"});
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_EQ(t.out, "No such file or directory\n");
  auto j = env.Run({"data", "cd", "file.txt", "--output", "json"});
  EXPECT_EQ(j.exit_code, 0);
  auto e = Json(j.out);
  EXPECT_EQ(e.get("exit_code")->number(), 5);
  EXPECT_EQ(e.get("message")->as_string(), "No such file or directory");
  // The path reported is the resolved one, not the argument as typed.
  EXPECT_EQ(jsonv::Write(*e.get("data")), R"({"path":"/Files/a/file.txt"})");
  EXPECT_TRUE(e.get("error")->is_null());
  auto n = env.Run({"data", "cd", "file.txt", "--output", "ndjson"});
  EXPECT_EQ(n.exit_code, 0);
  EXPECT_NE(n.out.find(R"("summary":{"failed":1,"success":0,"total":1})"), std::string::npos) << n.out;
  // Three misses in a row have left the stored folder alone.
  EXPECT_EQ(StoredCwd(env), "/Files/a");
}

TEST(DataCd, ArgumentsSchemaAndFailures) {
  testsupport::VornEnv env;
  fake::FakePlatform fp;
  datatest::WriteSession(env, fp, "/Files");
  auto none = env.Run({"data", "cd"});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_NE(none.err.find("accepts 1 arg(s), received 0"), std::string::npos);
  auto schema = env.Run({"data", "cd", "--schema"});
  EXPECT_EQ(schema.exit_code, 0);
  EXPECT_NE(schema.out.find("\"command\": \"data cd\""), std::string::npos) << schema.out;
  // The body says code 0, so the HTTP status alone has to cause exit code 3.
  fp.On("POST", kMetaQuery, Answer::Json(R"({"code":0})", 401));
  auto denied = env.Run({"data", "cd", "x", "--output", "json"});
  EXPECT_EQ(denied.exit_code, 3) << denied.out;
}

TEST(DataPwd, AllFormats) {
  testsupport::VornEnv env;
  fake::FakePlatform fp;
  // An empty stored folder is shown as the root, /Files.
  datatest::WriteSession(env, fp, "");
  auto t = env.Run({"data", "pwd"});
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_EQ(t.out, "/Files\n");
  // pwd prints the stored text as it is: the ".." is not resolved, unlike in cd.
  datatest::WriteSession(env, fp, "odd/../path");
  auto j = env.Run({"data", "pwd", "--output", "json"});
  auto e = Json(j.out);
  EXPECT_EQ(jsonv::Write(*e.get("data")), R"({"path":"odd/../path"})");
  EXPECT_EQ(e.get("exit_code")->number(), 0);
  auto n = env.Run({"data", "pwd", "--output", "ndjson"});
  EXPECT_EQ(n.out.substr(0, n.out.find('\n')), R"({"path":"odd/../path"})") << n.out;
  EXPECT_NE(n.out.find(R"("summary":{"failed":0,"success":1,"total":1})"), std::string::npos) << n.out;
  auto extra = env.Run({"data", "pwd", "x"});
  EXPECT_EQ(extra.exit_code, 1);
  EXPECT_EQ(fp.Requests().size(), 0u);
}

TEST(DataGroup, HelpListsTheBrowsingCommands) {
  testsupport::VornEnv env;
  auto r = env.Run({"data"});
  EXPECT_EQ(r.exit_code, 0);
  // The trailing space ties the match to the end of a name, as in a padded command column.
  EXPECT_NE(r.out.find("ls "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("pwd "), std::string::npos) << r.out;
}

}  // namespace
