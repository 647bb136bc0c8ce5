// The count request of the removal endpoint: its exact body, both answer
// shapes, and failures that never turn into a guessed count. The fake
// platform answers any body without interfaceType as a deletion; no test
// here may ever cause one.
#include <gtest/gtest.h>

#include "data/remove_body.h"
#include "data/transfer_count.h"
#include "data_rig.h"
#include "jsonv/json.h"
#include "removal_fake.h"

namespace {

using fake::Answer;

// Must differ from each count in the tables; -2 is a real expected count there, so a small
// negative number would be a poor marker.
constexpr long long kNone = -999;
// A well-formed success whose count reads as 0. A request that wrongly reached the deletion rule
// would thus not fail by itself; the expected counts and the Deletions() checks reveal it.
const Answer kDeletionReached = Answer::Json(R"({"code":0,"data":{"data":0},"msg":"DELETION REACHED"})");

// The two bodies share project, paths and zone and differ only in interfaceType, which is what
// separates counting from deleting. An empty count body must therefore still carry it, along with
// an empty list and empty texts.
TEST(RemoveBodies, ExactBytes) {
  data::CountRequestBody count{"P1", {"/Files/a", "/Files/b c"}, "cn-1"};
  EXPECT_EQ(jsonv::Write(count.ToJSON()),
            R"({"interfaceType":"count","projectId":"P1","srcFilePathList":["/Files/a","/Files/b c"],"zone":"cn-1"})");
  data::CountRequestBody empty;
  EXPECT_EQ(jsonv::Write(empty.ToJSON()), R"({"interfaceType":"count","projectId":"","srcFilePathList":[],"zone":""})");
  data::DeleteRequestBody del{"P1", {"/Files/a"}, "cn-1"};
  EXPECT_EQ(jsonv::Write(del.ToJSON()), R"({"projectId":"P1","srcFilePathList":["/Files/a"],"zone":"cn-1"})");
}

// No rule is registered on the fake. The empty list is answered with 0 before any request is made,
// which the empty request log confirms.
TEST(CountTransferFiles, NoPathsSendsNothing) {
  fake::FakePlatform fp;
  datatest::DataRig rig(fp.BaseURL());
  auto n = data::CountTransferFiles(&rig.cfg, *rig.http, {}, 10602);
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 0);
  EXPECT_TRUE(fp.Requests().empty());
}

TEST(CountTransferFiles, SendsTheCountBodyWithDomainAndModule) {
  fake::FakePlatform fp;
  datatest::ServeRemoval(fp, Answer::Json(R"({"code":0,"data":{"data":3}})"), kDeletionReached);
  datatest::DataRig rig(fp.BaseURL());
  // The repeated path and the one with a blank after the slash must reach the body as given:
  // neither merged nor trimmed. The last argument is the CLI code to use on failure.
  auto n = data::CountTransferFiles(&rig.cfg, *rig.http, {"/Files/x", "/Files/x", "/Files/ y"}, 10602);
  ASSERT_TRUE(n) << n.error().Error();
  EXPECT_EQ(*n, 3);
  auto req = fp.Requests().at(0);
  EXPECT_EQ(req.body,
            R"({"interfaceType":"count","projectId":"P1","srcFilePathList":["/Files/x","/Files/x","/Files/ y"],)"
            R"("zone":"cn-test"})");
  // Both headers carry the same project as the body, P1.
  EXPECT_EQ(req.Header("X-Domain-Code"), "P1");
  EXPECT_EQ(req.Header("projectId"), "P1");
  EXPECT_EQ(datatest::Deletions(fp), 0u);

  // Without a configuration the project and zone are empty texts.
  auto none = data::CountTransferFiles(nullptr, *rig.http, {"/Files/x"}, 10602);
  ASSERT_TRUE(none);
  EXPECT_EQ(fp.Requests().back().body,
            R"({"interfaceType":"count","projectId":"","srcFilePathList":["/Files/x"],"zone":""})");
  EXPECT_EQ(datatest::Deletions(fp), 0u);
}

// The count may be data itself or a member data inside it, as a number or as numeric text.
// Fractions are cut, so 7.9 gives 7, and a sign is accepted, so "+5" gives 5. Blanks, trailing
// letters, a second level of nesting and numbers too large for the result, such as 1e300, give an
// error instead.
TEST(CountTransferFiles, BothAnswerShapes) {
  struct Case {
    const char* data;  // the answer's data member, as JSON text ("" leaves it out)
    long long count;   // kNone: no count can be read
  } cases[] = {
      {"12", 12},
      {"\"12\"", 12},
      {"7.9", 7},
      {"-2", -2},
      {"20000", 20000},
      {R"({"data":12})", 12},
      {R"({"data":"12"})", 12},
      {R"({"data":7.9})", 7},
      {R"({"data":"+5"})", 5},
      {R"({"Data":4})", 4},
      {R"({"data":"twelve"})", kNone},
      {R"({"data":"12abc"})", kNone},
      {R"({"data":" 12"})", kNone},
      {R"({"data":""})", kNone},
      {R"({"data":null})", kNone},
      {R"({"data":true})", kNone},
      {R"({"data":[1]})", kNone},
      {R"({"data":{"data":1}})", kNone},
      {R"({"total":3})", kNone},
      {"\"twelve\"", kNone},
      {"null", kNone},
      {"true", kNone},
      {"[3]", kNone},
      {"1e300", kNone},
      {"", kNone},
  };
  for (const auto& c : cases) {
    fake::FakePlatform fp;
    // An empty row drops the data member altogether, giving {"code":0}; a null row keeps it as
    // null. Both must fail, though the answer code reports success.
    std::string body = std::string(c.data).empty() ? R"({"code":0})" : std::string(R"({"code":0,"data":)") + c.data + "}";
    datatest::ServeRemoval(fp, Answer::Json(body), kDeletionReached);
    datatest::DataRig rig(fp.BaseURL());
    // Three paths are sent because no row expects 3, so a fallback to the number of paths would
    // show up in each row.
    auto n = data::CountTransferFiles(&rig.cfg, *rig.http, {"/Files/a", "/Files/b", "/Files/c"}, 10702);
    if (c.count != kNone) {
      ASSERT_TRUE(n) << c.data << ": " << n.error().Error();
      EXPECT_EQ(*n, c.count) << c.data;
    } else {
      // Never the number of paths: the cap must hold.
      ASSERT_FALSE(n) << c.data << " gave " << *n;
      EXPECT_EQ(n.error().CliCode(), 10702);
      EXPECT_EQ(jsonv::Write(n.error().data), R"({"error":"file count not readable from the answer"})") << c.data;
    }
    EXPECT_EQ(datatest::Deletions(fp), 0u) << c.data;
    // Exactly one count request also shows that an unreadable answer is not asked for again.
    EXPECT_EQ(datatest::Counts(fp), 1u) << c.data;
  }
}

// Whatever went wrong, the error takes the code passed by the caller, here 10602, and the client's
// own text moves into the error member of the details. Answer code 10001 with "busy" thus becomes
// 10602 with "Unknown data module error: busy".
TEST(CountTransferFiles, FailedRequestsFailWithTheCallersCode) {
  struct Case {
    const char* name;
    Answer answer;
    const char* error;
  } cases[] = {
      {"answer code", Answer::Code(10001, "busy"), "Unknown data module error: busy"},
      {"not logged in", Answer::Json(R"({"code":401,"msg":"login"})", 401), "Not logged in: login"},
      {"server error", Answer::Json("{}", 502), "Service error"},
      {"not json", Answer::Text("<html>", 200), "Internal system error: parse response: "},
  };
  for (auto& c : cases) {
    fake::FakePlatform fp;
    datatest::ServeRemoval(fp, c.answer, kDeletionReached);
    datatest::DataRig rig(fp.BaseURL());
    auto n = data::CountTransferFiles(&rig.cfg, *rig.http, {"/Files/a", "/Files/b", "/Files/c"}, 10602);
    ASSERT_FALSE(n) << c.name;
    EXPECT_EQ(n.error().CliCode(), 10602) << c.name;
    const jsonv::Value* e = n.error().data.get("error");
    ASSERT_TRUE(e && e->is_string()) << c.name;
    // rfind with position 0 tests for a prefix. The rows need not spell out what follows, such as
    // the parser's words after "parse response: ".
    EXPECT_EQ(e->as_string().rfind(c.error, 0), 0u) << c.name << ": " << e->as_string();
    EXPECT_EQ(datatest::Deletions(fp), 0u) << c.name;
  }
}

TEST(CountTransferFiles, NoAnswerIsRetriedThenFails) {
  int port = 0;
  {
    // The fake lives only inside this block. Its port is noted before it is destroyed, so the
    // request below goes to a port where the fake no longer answers.
    fake::FakePlatform gone;
    port = gone.port();
  }
  datatest::DataRig rig("http://127.0.0.1:" + std::to_string(port));
  auto n = data::CountTransferFiles(&rig.cfg, *rig.http, {"/Files/a", "/Files/b", "/Files/c"}, 10602);
  ASSERT_FALSE(n);
  EXPECT_EQ(n.error().CliCode(), 10602);
  EXPECT_EQ(rig.waits, 2);  // idempotent: two retries after no answer
}

}  // namespace
