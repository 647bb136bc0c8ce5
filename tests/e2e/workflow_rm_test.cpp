// vorn workflow rm against the fake platform: targets, checks, the one
// confirmation, deletions and the per-target report in every format.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/workflow_fixture.h"
#include "jsonv/json.h"

namespace {

using testing::HasSubstr;

// Look-ups query this path itself, and a deletion appends id and version to it, so the trailing
// slash matters.
constexpr const char* kList = "/workflow/api/v1/workflows/";
constexpr const char* kPerm = "/api/user/vornSubjectBizPerm/getUserPermTree";
constexpr const char* kID = "6a58745c50902677e2e68c27";
constexpr const char* kID2 = "6a58745c50902677e2e68c28";

// The texts are pasted in unescaped, so they must not hold quotes or backslashes. The default
// owner bob is not the session's user, which leaves the permission tree to decide; pass alice for
// an owned workflow. The default version is the one the tests name with -w.
std::string Row(const std::string& id, const std::string& name, const std::string& owner = "bob",
                const std::string& version = "1.0.0") {
  return R"({"id":")" + id + R"(","name":")" + name + R"(","user_name":")" + owner +
         R"(","version_list":[{"version":")" + version + R"("}]})";
}
// The count is not derived from the rows: Page("") still says 1 with an empty list, and two rows
// need an explicit 2.
std::string Page(const std::string& rows, int count = 1) {
  return R"({"count":)" + std::to_string(count) + R"(,"workflow_list":[)" + rows + "]}";
}
// The refusing tree has the same branches but a detail leaf in place of delete, so the permission
// is absent rather than false.
std::string PermTree(bool may_delete) {
  return may_delete ? R"({"code":0,"data":{"codeTree":{"project_management":{"workflow_analysis":{"workflow":{"delete":true}}}}}})"
                    : R"({"code":0,"data":{"codeTree":{"project_management":{"workflow_analysis":{"workflow":{"detail":true}}}}}})";
}

class WorkflowRm : public testsupport::WorkflowSession {
 protected:
  void Perms(bool may_delete = true) { fp.On("GET", kPerm, fake::Answer::Json(PermTree(may_delete))); }
  // The ids query is part of the rule, so several targets can have different answers on the one
  // list path.
  void ByID(const std::string& id, const std::string& body, int status = 200) {
    fp.AddRule({.method = "GET", .path = kList, .query = {{"ids", id}}, .answers = {fake::Answer::Json(body, status)}});
  }
  // The rule also demands the project and accurate=true, so a look-up by name that leaves these
  // out does not get this answer.
  void ByName(const std::string& name, const std::string& body) {
    fp.AddRule({.method = "GET",
                .path = kList,
                .query = {{"name", name}, {"project", "P1"}, {"accurate", "true"}},
                .answers = {fake::Answer::Json(body)}});
  }
  // The version in the path is fixed, so a test that expects a deletion must run with -w 1.0.0.
  // The default body {} has no code and counts as success.
  void Delete(const std::string& id, fake::Answer a = fake::Answer::Json("{}")) {
    fp.On("DELETE", std::string(kList) + id + "/1.0.0/", std::move(a));
  }
  // Counts over the whole log, so the number grows across the runs of one test until the platform
  // is reset.
  size_t Deletes() const {
    size_t n = 0;
    for (const auto& r : fp.Requests()) n += r.method == "DELETE" ? 1 : 0;
    return n;
  }

};

TEST_F(WorkflowRm, DeclinedInTableAsksOnStdoutAndDeletesNothing) {
  Perms();
  ByID(kID, Page(Row(kID, "w1")));
  auto r = env.Run({"workflow", "rm", "-i", kID, "-w", "1.0.0"}, "n\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The prompt ends without a line break, and the answer is read from stdin without an echo, so
  // "Cancelled" follows on the same line. Declining is not an error.
  EXPECT_EQ(r.out, std::string("Confirm delete workflow(s) ") + kID + "? [y/N] Cancelled\n");
  EXPECT_EQ(Deletes(), 0u);
}

TEST_F(WorkflowRm, JsonAsksOnStderrAndYesWithBlanksDeletes) {
  Perms();
  ByID(kID, Page(Row(kID, "w1")));
  // An empty answer takes the default, N. Prompt and notice go to stderr here, which keeps stdout
  // free for JSON.
  auto declined = env.Run({"workflow", "rm", "-i", kID, "-w", "1.0.0", "--output", "json"}, "\n");
  EXPECT_EQ(declined.exit_code, 0);
  EXPECT_EQ(declined.out, "");
  EXPECT_EQ(declined.err, std::string("Confirm delete workflow(s) ") + kID + "? [y/N] Cancelled\n");

  Delete(kID);
  // The answer is trimmed and compared without regard to case, so " YES " confirms.
  auto r = env.Run({"workflow", "rm", "-i", kID, "-w", "1.0.0", "--output", "json"}, " YES \n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, std::string("Confirm delete workflow(s) ") + kID + "? [y/N] ");
  auto env_ = jsonv::Parse(r.out, {.objects_as_records = true});  // keeps the written order
  ASSERT_TRUE(env_.has_value()) << r.out;
  EXPECT_EQ(jsonv::Write(*env_->get("data")),
            std::string(R"({"action":"rm","items":[{"id":")") + kID +
                R"(","status":"success","message":"-"}],"summary":{"failed":0,"success":1}})");
  // The log spans both runs, so a total of one also proves that the declined run deleted nothing.
  EXPECT_EQ(Deletes(), 1u);
  for (const auto& req : fp.Requests()) {
    // The look-ups are in the same log and are not held to these query parameters.
    if (req.method != "DELETE") continue;
    EXPECT_EQ(req.path, std::string(kList) + kID + "/1.0.0/");
    EXPECT_EQ(req.query.at("project"), std::vector<std::string>{"P1"});
    EXPECT_EQ(req.query.at("zone"), std::vector<std::string>{"yq"});
    EXPECT_EQ(req.query.at("lang"), std::vector<std::string>{"en"});
  }
}

// One target deleted, one refused: the report in each format; the process
// exits 0 whatever the envelope's exit code says.
TEST_F(WorkflowRm, MixedOutcomeInEveryFormat) {
  Perms();
  ByID(kID, Page(Row(kID, "w1")));
  ByID(kID2, Page(Row(kID2, "w2")));
  Delete(kID);
  // The refusal lies in the body's non-zero code, and its msg is turned into the item message
  // "Cannot delete protected workflow".
  Delete(kID2, fake::Answer::Json(R"({"code":1,"msg":"protected workflow"})"));
  const std::vector<std::string> args = {"workflow", "rm", "-i", std::string(kID) + "," + kID2, "-w", "1.0.0", "-y"};

  // The runs differ only in the output format. The fake's answers do not change after a deletion,
  // so every run finds both workflows again.
  auto args_json = args;
  args_json.insert(args_json.end(), {"--output", "json"});
  auto json = env.Run(args_json);
  ASSERT_EQ(json.exit_code, 0) << json.err;
  auto e = Json(json.out);
  EXPECT_EQ(e.get("exit_code")->number(), 9);
  EXPECT_EQ(e.get("message")->as_string(), "Total: 1 succeeded, 1 failed");
  const auto& items = e.get("data")->get("items")->as_array();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].get("message")->as_string(), "Cannot delete protected workflow");
  EXPECT_EQ(jsonv::Write(*e.get("data")->get("summary")), R"({"failed":1,"success":1})");

  auto args_nd = args;
  args_nd.insert(args_nd.end(), {"--output", "ndjson"});
  auto nd = env.Run(args_nd);
  ASSERT_EQ(nd.exit_code, 0) << nd.err;
  auto lines = testsupport::OutputLines(nd.out);
  // One line per target and a summary line. Each target's line carries its own exit code, 0 or 1,
  // unlike the single 9 of the JSON envelope.
  ASSERT_EQ(lines.size(), 3u) << nd.out;
  EXPECT_EQ(Json(lines[0]).get("exit_code")->number(), 0);
  EXPECT_EQ(Json(lines[1]).get("exit_code")->number(), 1);
  EXPECT_EQ(Json(lines[1]).get("message")->as_string(), "Cannot delete protected workflow");
  // This summary adds the total and the failed items, which the JSON form leaves out because its
  // items list already holds them.
  EXPECT_EQ(jsonv::Write(*Json(lines[2]).get("summary")),
            std::string(R"({"failed":1,"failed_items":[{"id":")") + kID2 +
                R"(","message":"Cannot delete protected workflow"}],"success":1,"total":2})");

  auto table = env.Run(args);
  ASSERT_EQ(table.exit_code, 0) << table.err;
  // The columns fit their longest cells plus a blank: 24 characters of id give 25, and the 32 of
  // the refusal message give 33.
  EXPECT_THAT(table.out, HasSubstr("|ID                       |STATUS  |MESSAGE                          |\n"));
  EXPECT_THAT(table.out, HasSubstr(std::string("|") + kID + " |Success |-   "));
  EXPECT_THAT(table.out, HasSubstr(std::string("|") + kID2 + " |Failed  |Cannot delete protected workflow |\n"));
  EXPECT_THAT(table.out, HasSubstr("+\n\nTotal: 1 succeeded, 1 failed\n"));
}

TEST_F(WorkflowRm, InputErrors) {
  // Blank values count as missing: "  " is no version and " , ," holds no id. A version given as
  // the JSON number 1 is not taken as text and so is missing too, while malformed JSON has its own
  // exit code, 7. Each err is a fragment to be found in stderr.
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string err;
  } cases[] = {
      {{"-w", "1.0.0"},
       2,
       "business_code: 30004\nhint: Provide workflow ID or name via -i/--id or -n/--name, and version via "
       "-w/--workflow-version\n"},
      {{}, 2, "Provide workflow ID or name via -i/--id or -n/--name"},
      {{"-i", "a", "-w", "  "}, 2, "hint: Missing -w/--workflow-version\n"},
      {{"-i", " , ,", "-w", "1.0.0"}, 2, "Provide workflow ID or name"},
      {{"--json", "{bad"}, 7, "business_code: 2\n"},
      {{"--json", R"({"id":"a","workflow_version":1})"}, 2, "Missing -w/--workflow-version"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"workflow", "rm"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = env.Run(args);
    EXPECT_EQ(r.exit_code, c.exit) << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.err));
  }
  // One check after the loop is enough, since the log gathers the requests of all cases.
  EXPECT_TRUE(fp.Requests().empty());
}

// Every target fails its checks: no prompt and no deletion; one target
// reports its own error, several the summary error.
TEST_F(WorkflowRm, EveryTargetFailing) {
  Perms(false);
  ByID("a", Page(Row("a", "wa")));  // not the owner, no permission
  ByID("b", Page(""));              // unknown
  auto one = env.Run({"workflow", "rm", "-i", "a", "-w", "1.0.0"});
  EXPECT_EQ(one.exit_code, 4);
  EXPECT_THAT(one.err, HasSubstr("business_code: 30003\nhint: No permission to delete workflow a\n"));
  EXPECT_EQ(one.out, "");

  // With two targets the exit code is 1 and the hint names both ids, whereas a alone gave 4 and
  // the permission hint.
  auto two = env.Run({"workflow", "rm", "-i", "a,b", "-w", "1.0.0"});
  EXPECT_EQ(two.exit_code, 1);
  EXPECT_THAT(two.err, HasSubstr("business_code: 30001\nhint: Workflow(s) a, b version 1.0.0 not found\n"));
  EXPECT_EQ(two.out, "");
  EXPECT_EQ(Deletes(), 0u);
}

// The item reasons, the owner rule, the kinds of target and a row the
// service answers for another workflow.
TEST_F(WorkflowRm, PerTargetReasons) {
  Perms(false);
  ByID("own", Page(Row("own", "mine", "alice")));             // the owner needs no permission
  ByID("old", Page(Row("old", "w", "alice", "0.9")));         // lacks the version
  // The id in the row is compared with the id asked for, so a row for something else reads as not
  // found.
  ByID("other", Page(Row("6a58745c50902677e2e6ffff", "x")));  // another workflow's row
  // Two workflows share the name, so the target is refused as ambiguous rather than one of them
  // being picked.
  ByName("dup", Page(Row("d1", "dup") + "," + Row("d2", "dup"), 2));
  // The name own belongs to the workflow own2: the deletion goes to own2, while the report shows
  // the name as typed.
  ByName("own", Page(Row("own2", "own", "alice")));
  // A look-up answered with 404 fails only its own target; the others go on.
  ByID("gone", "", 404);
  Delete("own");
  Delete("own2");
  // Seven entries make six items. The second id own is dropped as a duplicate, but the name own
  // stays, being another kind of target. Ids come before names in the report.
  auto r = env.Run({"workflow", "rm", "-i", "own,old,other,gone,own", "-n", "dup,own", "-w", "1.0.0", "--yes",
                    "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto e = Json(r.out);
  std::vector<std::string> got;
  for (const auto& it : e.get("data")->get("items")->as_array()) {
    got.push_back(it.get("id")->as_string() + " " + it.get("status")->as_string() + " " +
                  it.get("message")->as_string());
  }
  EXPECT_EQ(got, (std::vector<std::string>{"own success -", "old failed Workflow version not found",
                                           "other failed Workflow not found", "gone failed Workflow not found",
                                           "dup failed Parameter error", "own success -"}));
  // One deletion for the id own and one for own2; a repeated id that was not dropped would add a
  // third.
  EXPECT_EQ(Deletes(), 2u);
}

TEST_F(WorkflowRm, JsonInputListsAndYesOnlyAsBoolean) {
  Perms();
  ByID("a", Page(Row("a", "wa")));
  ByID("b", Page(Row("b", "wb")));
  Delete("a");
  Delete("b");
  // Entries of a JSON list are split at commas too, so ["a, b"] means a and b. The text "true"
  // does not count as a yes, so the question is still asked.
  auto text_yes = env.Run({"workflow", "rm", "--json", R"({"id":["a, b"],"workflow_version":"1.0.0","yes":"true"})"},
                          "n\n");
  EXPECT_EQ(text_yes.exit_code, 0);
  EXPECT_EQ(text_yes.out, "Confirm delete workflow(s) a b? [y/N] Cancelled\n");

  // The hyphenated version key is accepted like the underscored one. The boolean true skips the
  // question, so no answer is fed in.
  auto r = env.Run({"workflow", "rm", "--json", R"({"id":["a","b"],"workflow-version":"1.0.0","yes":true})"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("Total: 2 succeeded, 0 failed\n"));
  EXPECT_EQ(Deletes(), 2u);
}

TEST_F(WorkflowRm, PermissionTreeFailureStopsBeforeLookUps) {
  // The answer's code is 0, but its data is a list where a tree is expected; this has to count as
  // a failed query, not as a tree without the permission.
  fp.On("GET", kPerm, fake::Answer::Json(R"({"code":0,"data":[1]})"));
  auto r = env.Run({"workflow", "rm", "-i", "a", "-w", "1.0.0", "--output", "json"});
  EXPECT_EQ(r.exit_code, 4);
  auto e = Json(r.out);
  EXPECT_EQ(e.get("error")->get("detail")->get("business_code")->number(), 30003);
  EXPECT_EQ(e.get("data")->get("detail_message_en")->as_string(), "Failed to query user permissions");
  // Permissions are settled first, so not even the look-up by id was sent.
  EXPECT_EQ(fp.Count("GET", kList), 0u);
}

// A deletion answered with a code whose registry row is a not-found row (the
// workflow module's or the data query's) is a missing workflow; one target
// reports its own error.
TEST_F(WorkflowRm, NotFoundCodesOfTheDeletion) {
  for (int code : {30601, 10301}) {
    // Names the code in the message of a failed check, as both rounds run the same lines.
    SCOPED_TRACE(code);
    Perms();
    ByID(kID, Page(Row(kID, "w1")));
    Delete(kID, fake::Answer::Code(code, "gone"));
    auto r = env.Run({"workflow", "rm", "-i", kID, "-w", "1.0.0", "-y"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_EQ(r.err, std::string("Error: Workflow list query failed\nbusiness_code: 30001\nhint: Workflow ") + kID +
                         " not found\n");
    // The deletion was sent, so the error stems from its answer and not from the look-up, which
    // had found the workflow.
    EXPECT_EQ(Deletes(), 1u);
    // Drops the rules and the log, so that the next code gets its own deletion answer and the
    // count starts from zero again.
    fp.Reset();
  }
}

}  // namespace
