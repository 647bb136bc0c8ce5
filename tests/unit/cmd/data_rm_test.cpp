// `vorn data rm` run in-process: the count, the prompt answered from a
// stream, the deletion, and what the command writes.
#include <gtest/gtest.h>

#include <sstream>

#include "cmd/commands.h"
#include "cmd/root.h"
#include "config/config.h"
#include "config/token_bundle.h"
#include "jsonv/json.h"
#include "unit/data/removal_fake.h"

namespace {

using fake::Answer;

// A configuration that is complete enough for a run to reach the server without a login. The
// token's expiry lies far ahead so that it does not lapse, and Language matches the English
// messages compared below.
std::shared_ptr<config::Config> SignedIn(const std::string& base_url) {
  auto cfg = std::make_shared<config::Config>();
  cfg->BaseURL = base_url;
  cfg->Encrypt = false;
  cfg->Token = config::BundleToJSON({"tok", "", "9999-12-31T23:59:59Z"});
  cfg->CurrentProject = "P1";
  cfg->CurrentRegion = "cn-test";
  cfg->Language = "en";
  return cfg;
}

// The command's run with its prompt answered from a string and its output
// kept, against the fake platform.
struct RmRun {
  // Must stay above cfg: members are initialized in declaration order, and cfg's initializer asks
  // fp for its URL.
  fake::FakePlatform fp;
  std::shared_ptr<config::Config> cfg = SignedIn(fp.BaseURL());
  std::ostringstream out;
  std::ostringstream err;
  cmd::RunResult Go(const std::string& arg, const std::string& format, const std::string& answer,
                    bool closed_input = false) {
    std::istringstream in(answer);
    // With eofbit set beforehand the first read fails at once, which stands for an input that is
    // already closed.
    if (closed_input) in.setstate(std::ios::eofbit);
    auto ctx = cmd::NewContext(cfg, false, cmd::Streams(in, out, err));
    // The format travels as an ordinary --output argument, so it goes through the command's own
    // parsing.
    return cmd::Invoke(cmd::DataRm(), *ctx, {arg, "--output", format});
  }
};

// The 3 is the count served by the tests that compare this prompt; change both together.
constexpr const char* kPrompt =
    "3 file(s) you have permission to delete will be removed and cannot be recovered. Confirm deletion? [y/N] ";

// Case and surrounding spaces do not matter, and a last line without a newline still counts. Only
// the first line decides: in " \n y\n" it is blank, so the "y" after it is not considered.
TEST(DataRmCommand, PromptAnswers) {
  struct Case {
    const char* answer;
    bool deletes;
  } cases[] = {
      {"y\n", true},       {"Y\n", true},      {"yes\n", true},   {"  YES  \n", true}, {"yes please\n", true},
      {"y", true},         {"n\n", false},     {"\n", false},     {"", false},         {"no\n", false},
      {"ye\n", false},     {" \n y\n", false},
  };
  for (const auto& c : cases) {
    // A fresh run for each row, so that requests and output of one answer do not leak into the
    // next.
    RmRun r;
    datatest::ServeRemoval(r.fp, Answer::Json(R"({"code":0,"data":3})"));
    auto res = r.Go("a,b", "table", c.answer);
    ASSERT_TRUE(res) << c.answer;
    EXPECT_EQ(datatest::Deletions(r.fp), c.deletes ? 1u : 0u) << c.answer;
    // The prompt ends without a newline, so the outcome follows it on the same line of the same
    // stream.
    std::string want = std::string(kPrompt) +
                       (c.deletes ? "deleting 3 file(s) (including folders)\n" : "deletion canceled\n");
    EXPECT_EQ(r.out.str(), want) << c.answer;
  }
}

TEST(DataRmCommand, ExactBodiesAndNoPromptForJson) {
  RmRun r;
  // The working directory applies to relative paths only: a.txt becomes /Files/x/a.txt, while
  // /Files/b.txt is sent unchanged.
  r.cfg->DataCwd = "/Files/x";
  datatest::ServeRemoval(r.fp, Answer::Json(R"({"code":0,"data":"2"})"));
  ASSERT_TRUE(r.Go("a.txt,/Files/b.txt", "json", ""));
  auto reqs = r.fp.Requests();
  // The count comes first and the deletion second, with the same paths; only the count carries
  // interfaceType. The empty answer would cancel if json asked.
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].body,
            R"({"interfaceType":"count","projectId":"P1","srcFilePathList":["/Files/x/a.txt","/Files/b.txt"],)"
            R"("zone":"cn-test"})");
  EXPECT_EQ(reqs[1].body, R"({"projectId":"P1","srcFilePathList":["/Files/x/a.txt","/Files/b.txt"],"zone":"cn-test"})");
  EXPECT_EQ(reqs[1].Header("X-Domain-Code"), "P1");
  auto env = jsonv::Parse(r.out.str());
  ASSERT_TRUE(env) << r.out.str();
  // The server sent the count as the string "2", but the envelope reports a number.
  EXPECT_EQ(jsonv::Write(*env->get("data")), R"({"total_count":2})");
  EXPECT_EQ(env->get("message")->as_string(), "deleting 2 file(s) (including folders)");
  EXPECT_EQ(r.out.str().find("Confirm"), std::string::npos);
}

TEST(DataRmCommand, MistypedFormatStillAsks) {
  RmRun r;
  datatest::ServeRemoval(r.fp, Answer::Json(R"({"code":0,"data":3})"));
  // "jsn" is not an enveloped format, so the question is asked, and the closed input counts as a
  // no. Canceling is still a successful run.
  ASSERT_TRUE(r.Go("a", "jsn", "", true));
  EXPECT_EQ(r.out.str(), std::string(kPrompt) + "deletion canceled\n");
  EXPECT_EQ(datatest::Deletions(r.fp), 0u);
}

// Text is read by its leading number, so "12abc" gives 12, and fractions are cut, so 2.7 gives 2
// and 0.4 gives 0. An object is searched for "data" but not for "total". Values without a number,
// and negative ones, count as 0.
TEST(DataRmCommand, CountReading) {
  struct Case {
    const char* data;  // "" leaves data out
    long long count;
  } cases[] = {
      {"12", 12},          {"\"12\"", 12},         {"\"12abc\"", 12}, {"\" 12\"", 12},
      {"2.7", 2},          {"0.4", 0},             {"\"abc\"", 0},    {"true", 0},
      {"null", 0},         {"", 0},                {"[4]", 0},        {R"({"data":5})", 5},
      {R"({"data":"6"})", 6}, {R"({"total":5})", 0}, {"-3", 0},        {"0", 0},
  };
  for (const auto& c : cases) {
    RmRun r;
    std::string body = std::string(c.data).empty() ? R"({"code":0})" : std::string(R"({"code":0,"data":)") + c.data + "}";
    datatest::ServeRemoval(r.fp, Answer::Json(body));
    ASSERT_TRUE(r.Go("a", "ndjson", "")) << c.data;
    // In ndjson the data is the first line, so whatever follows it is left out of the comparison.
    std::string first = r.out.str().substr(0, r.out.str().find('\n'));
    EXPECT_EQ(first, R"({"total_count":)" + std::to_string(c.count) + "}") << c.data;
    // A count of 0 must end the run before the deletion, even though this format does not ask.
    EXPECT_EQ(datatest::Deletions(r.fp), c.count > 0 ? 1u : 0u) << c.data;
  }
}

TEST(DataRmCommand, NothingToDeleteNamesTheArgument) {
  for (const char* arg : {"", ",", "gone.txt"}) {
    RmRun r;
    datatest::ServeRemoval(r.fp, Answer::Json(R"({"code":0,"data":0})"));
    ASSERT_TRUE(r.Go(arg, "table", "y\n")) << arg;
    // The argument is echoed as typed, so an empty one leaves a space before the newline.
    EXPECT_EQ(r.out.str(), std::string("no files found or no permission ") + arg + "\n") << arg;
    EXPECT_EQ(datatest::Deletions(r.fp), 0u);
    // "" and "," hold no path, so not even the count is requested; "gone.txt" is asked about once
    // and gets 0.
    EXPECT_EQ(datatest::Counts(r.fp), std::string(arg) == "gone.txt" ? 1u : 0u) << arg;
  }
}

// A failed count must stop the run before any deletion. The server's code is kept when it is
// known, as 10301 is; the unknown 777777 becomes 10099. For plain HTTP failures the code is 99999
// and the status shows in the exit code: 7 for 500, 4 for 403.
TEST(DataRmCommand, FailedRequestsAreFailures) {
  struct Case {
    const char* name;
    Answer count;
    Answer del;
    int code;
    int exit;
    size_t deletions;
  } cases[] = {
      {"count refused by code", Answer::Code(10301, "busy"), Answer::Json(R"({"code":0})"), 10301, 5, 0},
      {"count not logged in", Answer::Json(R"({"code":401})", 401), Answer::Json(R"({"code":0})"), 60099, 3, 0},
      {"count server error", Answer::Json("{}", 500), Answer::Json(R"({"code":0})"), 99999, 7, 0},
      {"delete refused", Answer::Json(R"({"code":0,"data":3})"), Answer::Code(10201, "无权限"), 10201, 4, 1},
      {"delete unknown code", Answer::Json(R"({"code":0,"data":3})"), Answer::Code(777777, "odd"), 10099, 0, 1},
      {"delete forbidden", Answer::Json(R"({"code":0,"data":3})"), Answer::Json("{}", 403), 99999, 4, 1},
  };
  for (auto& c : cases) {
    RmRun r;
    datatest::ServeRemoval(r.fp, c.count, c.del);
    auto res = r.Go("a", "json", "");
    ASSERT_FALSE(res) << c.name;
    const codes::CliError* e = res.error().cli();
    ASSERT_TRUE(e) << c.name;
    EXPECT_EQ(e->CliCode(), c.code) << c.name;
    // An exit of 0 in the table means that the row does not fix the value; the check below still
    // demands a nonzero one.
    if (c.exit) {
      EXPECT_EQ(e->ExitCode(), c.exit) << c.name;
    }
    EXPECT_NE(e->ExitCode(), 0) << c.name;
    // The command returns its error and prints nothing itself, in json format too.
    EXPECT_EQ(r.out.str(), "") << c.name;
    EXPECT_EQ(datatest::Deletions(r.fp), c.deletions) << c.name;
    // The deletion is never retried.
    EXPECT_EQ(datatest::Counts(r.fp), c.deletions ? 1u : r.fp.Requests().size()) << c.name;
  }
}

}  // namespace
