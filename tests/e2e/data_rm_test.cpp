// `vorn data rm` end to end against the fake platform: count, prompt,
// deletion, soft and failed outcomes. The fake treats every removal body
// without interfaceType as a deletion, so each test states how many
// deletions it expects.
#include <gtest/gtest.h>

#include "data_session.h"
#include "unit/data/removal_fake.h"

namespace {

using datatest::Json;
using fake::Answer;

// Runs the removal command and judges it by exit code, printed text and the number of count and
// deletion requests recorded. A run first asks the platform how many files the paths cover, then
// asks the user unless the output is JSON or ndjson, and sends the deletion only for a count above
// zero. Rig has to register both answers before the command starts. Tests in which the count
// itself fails set up the session directly, because Rig takes the count only as a JSON body.
constexpr const char* kPrompt3 =
    "3 file(s) you have permission to delete will be removed and cannot be recovered. Confirm deletion? [y/N] ";

struct Rig {
  testsupport::VornEnv env;
  fake::FakePlatform fp;
  // The default count of 3 is the number in kPrompt3, so tests that compare the prompt depend on
  // it. The extra text is appended to the config and must be whole lines.
  explicit Rig(const std::string& count_answer = R"({"code":0,"data":3})",
               Answer del = Answer::Json(R"({"code":0,"msg":"ok"})"), const std::string& cwd = "/Files/x",
               const std::string& extra = "") {
    datatest::WriteSession(env, fp, cwd, extra);
    datatest::ServeRemoval(fp, Answer::Json(count_answer), std::move(del));
  }
};

TEST(DataRm, CountThenDeleteWithExactBodies) {
  // The count may be nested and given as text, as here, or be a bare number as in Rig's default;
  // both are read.
  Rig rig(R"({"code":0,"data":{"data":"2"}})");
  auto r = rig.env.Run({"data", "rm", "a.txt,/Files/b.txt", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto reqs = rig.fp.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  // The relative name is joined to the session's folder, giving /Files/x/a.txt, while the absolute
  // path stays as it is. The deletion must name exactly the paths that were counted, so the two
  // bodies differ only in interfaceType.
  EXPECT_EQ(reqs[0].body,
            R"({"interfaceType":"count","projectId":"P1","srcFilePathList":["/Files/x/a.txt","/Files/b.txt"],)"
            R"("zone":"bj"})");
  EXPECT_EQ(reqs[1].body, R"({"projectId":"P1","srcFilePathList":["/Files/x/a.txt","/Files/b.txt"],"zone":"bj"})");
  for (const auto& q : reqs) {
    EXPECT_EQ(q.Header("X-Domain-Code"), "P1");
    EXPECT_EQ(q.Header("X-Zone"), "bj");
  }
  auto env = Json(r.out);
  EXPECT_EQ(jsonv::Write(*env.get("data")), R"({"total_count":2})");
  EXPECT_EQ(env.get("message")->as_string(), "deleting 2 file(s) (including folders)");
  EXPECT_EQ(env.get("exit_code")->number(), 0);
  EXPECT_TRUE(env.get("error")->is_null());
}

// The answer is trimmed and compared without regard to case, so "  YES " confirms. An empty line
// and the end of input both mean no.
TEST(DataRm, TablePromptAnswers) {
  struct Case {
    const char* stdin_text;
    bool deletes;
  } cases[] = {
      {"y\n", true}, {"yes\n", true}, {"  YES \n", true}, {"no\n", false}, {"\n", false}, {"", false},
  };
  for (const auto& c : cases) {
    Rig rig;
    auto r = rig.env.Run({"data", "rm", "old.csv"}, c.stdin_text);
    ASSERT_EQ(r.exit_code, 0) << c.stdin_text << r.err;
    // The prompt ends without a line break, so the result follows it on the same line of standard
    // output.
    EXPECT_EQ(r.out, std::string(kPrompt3) +
                         (c.deletes ? "deleting 3 file(s) (including folders)\n" : "deletion canceled\n"))
        << "[" << c.stdin_text << "]";
    EXPECT_EQ(datatest::Deletions(rig.fp), c.deletes ? 1u : 0u) << c.stdin_text;
    // The count is asked once whatever the answer, since the prompt needs its number.
    EXPECT_EQ(datatest::Counts(rig.fp), 1u);
    EXPECT_EQ(r.err, "");
  }
}

TEST(DataRm, WhichFormatsAsk) {
  struct Case {
    std::vector<std::string> args;
    const char* extra;
    bool asks;
  } cases[] = {
      {{"data", "rm", "a", "--output", "json"}, "", false},
      {{"data", "rm", "a", "--output", "ndjson"}, "", false},
      {{"data", "rm", "a"}, "default_output: json\n", false},
      {{"data", "rm", "a", "--output", "jsn"}, "", true},
      {{"data", "rm", "a", "--output", "table"}, "default_output: json\n", true},
  };
  for (const auto& c : cases) {
    Rig rig(R"({"code":0,"data":3})", Answer::Json(R"({"code":0})"), "/Files", c.extra);
    auto r = rig.env.Run(c.args, "");  // end of input: no
    ASSERT_EQ(r.exit_code, 0) << c.args.back() << r.err;
    EXPECT_EQ(r.out.find("Confirm deletion? [y/N] ") != std::string::npos, c.asks) << c.args.back() << r.out;
    // The input is empty, so a run that asks is never confirmed and deletes nothing, while one
    // that does not ask deletes once.
    EXPECT_EQ(datatest::Deletions(rig.fp), c.asks ? 0u : 1u) << c.args.back();
  }
}

TEST(DataRm, NdjsonEndLine) {
  Rig rig;
  auto r = rig.env.Run({"data", "rm", "a", "--output", "ndjson"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The summary counts the one result line, not the three files.
  EXPECT_EQ(r.out, "{\"total_count\":3}\n{\"status\":\"end\",\"summary\":{\"failed\":0,\"success\":1,\"total\":1}}\n");
}

// A count that is not a number, such as "abc", is treated as zero. With "," or an empty argument
// no path is left, so not even the count is sent, although the fake would answer 3.
TEST(DataRm, NothingToDelete) {
  struct Case {
    const char* arg;
    const char* count;
    size_t counts;
  } cases[] = {
      {"gone.txt", R"({"code":0,"data":0})", 1},
      {"gone.txt", R"({"code":0,"data":"abc"})", 1},
      {",", R"({"code":0,"data":3})", 0},
      {"", R"({"code":0,"data":3})", 0},
  };
  for (const auto& c : cases) {
    Rig rig(c.count);
    auto r = rig.env.Run({"data", "rm", c.arg, "--output", "json"});
    ASSERT_EQ(r.exit_code, 0) << c.arg << r.err;
    auto env = Json(r.out);
    // The argument is repeated as typed, not as the resolved path.
    EXPECT_EQ(env.get("message")->as_string(), std::string("no files found or no permission ") + c.arg);
    EXPECT_EQ(jsonv::Write(*env.get("data")), R"({"total_count":0})");
    EXPECT_EQ(datatest::Deletions(rig.fp), 0u);
    EXPECT_EQ(datatest::Counts(rig.fp), c.counts) << c.arg;
  }
  // A yes is waiting on the input, but with nothing to delete the prompt must not appear at all.
  Rig table(R"({"code":0,"data":0})");
  auto t = table.env.Run({"data", "rm", "a,b"}, "y\n");
  EXPECT_EQ(t.out, "no files found or no permission a,b\n");
}

// A refused deletion fails (never retried) and speaks of the deletion: its
// message is the server's, else "deletion failed", with no hint. Its type,
// exit code and business code are those of the answer code's registry row
// (or of the HTTP failure), whichever command that row is named for, and its
// details carry the count the deletion was for.
TEST(DataRm, RefusedDeletionIsAFailure) {
  struct Case {
    const char* name;
    Answer answer;
    int exit_code;
    int business_code;
    std::string type;
    std::string message;
    std::string details;
  } cases[] = {
      {"copy row's code", Answer::Code(10601, "无权限"), 2, 10601, "parameter_error", "无权限",
       R"({"api_code":10601,"total_count":3})"},
      {"query row's code", Answer::Code(10301, "不存在"), 5, 10301, "resource_not_found", "不存在",
       R"({"api_code":10301,"total_count":3})"},
      {"permission code", Answer::Code(10302), 4, 10302, "permission_denied", "deletion failed",
       R"({"api_code":10302,"api_msg":"","total_count":3})"},
      {"login code", Answer::Code(60003, "expired"), 3, 60003, "auth_failed", "expired",
       R"({"api_code":60003,"total_count":3})"},
      {"deletion row's code", Answer::Code(10201, "系统目录"), 4, 10201, "permission_denied", "系统目录",
       R"({"api_code":10201,"total_count":3})"},
      {"code no row has", Answer::Code(777777, "odd"), 7, 10099, "service_error", "odd",
       R"({"api_code":777777,"total_count":3})"},
      {"no message", Answer::Code(10601), 2, 10601, "parameter_error", "deletion failed",
       R"({"api_code":10601,"api_msg":"","total_count":3})"},
      {"HTTP failure", Answer::Json("{}", 500), 7, 99999, "service_error", "deletion failed",
       R"({"api_code":0,"api_msg":"","http_status":500,"total_count":3})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(R"({"code":0,"data":3})", c.answer);
    auto r = rig.env.Run({"data", "rm", "a", "--output", "json"});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
    auto env = Json(r.out);
    // Json gives an empty value for text that does not parse, so the field is checked before it is
    // followed.
    ASSERT_TRUE(env.get("exit_code")) << r.out;
    EXPECT_EQ(env.get("exit_code")->number(), c.exit_code);
    EXPECT_EQ(env.get("message")->as_string(), c.message);
    const jsonv::Value* error = env.get("error");
    EXPECT_EQ(error->get("type")->as_string(), c.type);
    EXPECT_EQ(error->get("detail")->get("message")->as_string(), c.message);
    // Known answer codes are kept, 10601 staying 10601. The unknown 777777 is reported as 10099
    // and the HTTP 500 as 99999, with the original code or status left in the details.
    EXPECT_EQ(error->get("detail")->get("business_code")->number(), c.business_code);
    EXPECT_EQ(error->get("hint"), nullptr) << r.out;
    // An api_msg appears in the details only when the server gave no message, and then it is
    // empty.
    EXPECT_EQ(jsonv::Write(*env.get("data")), c.details);
    EXPECT_EQ(datatest::Deletions(rig.fp), 1u);  // never retried

    // The table form: the error lines on standard error after the prompt.
    Rig table(R"({"code":0,"data":3})", c.answer);
    auto t = table.env.Run({"data", "rm", "a"}, "y\n");
    EXPECT_EQ(t.exit_code, c.exit_code);
    // Only the prompt may be on standard output, which shows that the success line is not printed
    // for a refused deletion.
    EXPECT_EQ(t.out, kPrompt3);
    EXPECT_EQ(t.err, "Error: " + c.message + "\nbusiness_code: " + std::to_string(c.business_code) + "\n");
  }
}

// A time-out code is retried on the count, which is idempotent, and never
// on the deletion.
TEST(DataRm, TimeOutCodeRetriesOnlyTheCount) {
  Rig rig(R"({"code":0,"data":3})", Answer::Code(10609, "slow"));
  auto r = rig.env.Run({"data", "rm", "a", "--output", "json"});
  EXPECT_EQ(r.exit_code, 8) << r.out;
  EXPECT_EQ(Json(r.out).get("message")->as_string(), "slow");
  // A deletion that timed out may still have taken effect, so sending it again is not harmless;
  // one request is the limit.
  EXPECT_EQ(datatest::Deletions(rig.fp), 1u);
  EXPECT_EQ(datatest::Counts(rig.fp), 1u);

  // The same code now comes from the count. It is asked three times in all, the run then gives up
  // with the same exit code 8, and no deletion follows.
  testsupport::VornEnv env;
  fake::FakePlatform fp;
  datatest::WriteSession(env, fp, "/Files");
  datatest::ServeRemoval(fp, Answer::Code(10609, "slow"));
  auto counted = env.Run({"data", "rm", "a", "--output", "json"});
  EXPECT_EQ(counted.exit_code, 8) << counted.out;
  auto out = Json(counted.out);
  ASSERT_TRUE(out.get("error")) << counted.out;
  EXPECT_EQ(out.get("error")->get("detail")->get("business_code")->number(), 10609);
  EXPECT_EQ(datatest::Counts(fp), 3u);
  EXPECT_EQ(datatest::Deletions(fp), 0u);
}

// A failed count must not be read as zero files: the user would be told that nothing was found
// when the platform was never able to say.
TEST(DataRm, FailedCountIsReported) {
  struct Case {
    const char* name;
    Answer count;
    int exit;
  } cases[] = {
      {"not logged in", Answer::Json(R"({"code":401,"msg":"token expired"})", 401), 3},
      {"answer code", Answer::Code(10301, "busy"), 5},
      {"deletion row's code", Answer::Code(10201, "busy"), 4},
      {"server error", Answer::Json("{}", 503), 7},
  };
  for (auto& c : cases) {
    testsupport::VornEnv env;
    fake::FakePlatform fp;
    datatest::WriteSession(env, fp, "/Files");
    datatest::ServeRemoval(fp, c.count);
    auto r = env.Run({"data", "rm", "a", "--output", "json"});
    EXPECT_EQ(r.exit_code, c.exit) << c.name << r.out;
    auto out = Json(r.out);
    ASSERT_TRUE(out.get("exit_code")) << c.name << r.out;
    EXPECT_EQ(out.get("exit_code")->number(), c.exit) << c.name;
    EXPECT_EQ(r.out.find("no files found"), std::string::npos) << c.name;
    // Without a known count there is nothing to confirm, so the deletion must not be sent even in
    // JSON output, which does not ask.
    EXPECT_EQ(datatest::Deletions(fp), 0u) << c.name;
  }
  // Nowhere to send: no answer at all.
  testsupport::VornEnv env;
  int port = 0;
  {
    fake::FakePlatform gone;
    port = gone.port();
  }
  // The config is written by hand because WriteSession takes its address from a fake platform, and
  // this one is gone.
  env.WriteConfig("base_url: http://127.0.0.1:" + std::to_string(port) +
                  "\nencrypt: false\ncurrent_project: P1\nlang: en\n");
  auto r = env.Run({"data", "rm", "a", "--output", "json"});
  EXPECT_EQ(r.exit_code, 8) << r.out << r.err;
}

TEST(DataRm, ArgumentsAndSchema) {
  Rig rig;
  // A wrong number of arguments ends in plain text on standard error with exit code 1, not in an
  // envelope.
  auto none = rig.env.Run({"data", "rm"});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_NE(none.err.find("accepts 1 arg(s), received 0"), std::string::npos) << none.err;
  auto two = rig.env.Run({"data", "rm", "a", "b"});
  EXPECT_EQ(two.exit_code, 1);
  EXPECT_NE(two.err.find("accepts 1 arg(s), received 2"), std::string::npos) << two.err;
  // The schema is printed without the path argument that a normal run requires.
  auto schema = rig.env.Run({"data", "rm", "--schema"});
  ASSERT_EQ(schema.exit_code, 0) << schema.err;
  auto doc = Json(schema.out);
  ASSERT_TRUE(doc.get("command")) << schema.out;
  EXPECT_EQ(doc.get("command")->as_string(), "data rm");
  EXPECT_EQ(jsonv::Write(*doc.get("output_schema")), R"({"id":"string","message":"string","status":"string"})");
  // Covers all three runs above: none of them may contact the platform.
  EXPECT_TRUE(rig.fp.Requests().empty());
}

}  // namespace
