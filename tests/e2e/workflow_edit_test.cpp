// vorn workflow edit against the fake platform: the look-up, the checks, the
// detail, the whole-version form of the save and the result.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "e2e/workflow_fixture.h"
#include "jsonv/json.h"

namespace {

using testing::HasSubstr;

// The look-up is a GET on this path with an ids or a name query. With the ID and a version
// appended, the path addresses one version.
constexpr const char* kList = "/workflow/api/v1/workflows/";
constexpr const char* kPerm = "/api/user/vornSubjectBizPerm/getUserPermTree";
constexpr const char* kID = "6a58745c50902677e2e68c27";
// The detail GET and the save PUT share this path and differ only in method. It names the current
// version, so a run that passes --new-version still saves here.
const std::string kVersionPath = std::string(kList) + kID + "/1.1.2/";

// The row lists versions 1.1.2 and 1.1.3, so a new version has to be above 1.1.3 even when the one
// being edited is 1.1.2. The default owner is not the session user alice, which leaves the
// decision to the permission tree.
std::string RowPage(const std::string& owner = "bob") {
  return std::string(R"({"count":1,"workflow_list":[{"id":")") + kID + R"(","name":"wf","user_name":")" + owner +
         R"(","version_list":[{"version":"1.1.2"},{"version":"1.1.3"}]}]})";
}
// The members cover the conversions of the save: a list with a padded and an empty entry, a
// boolean, a nested list, a null, a script with characters that need care, and a status that is no
// form key.
constexpr const char* kDetail =
    R"({"name":"wf","description":"old","omics":["WGS"," RNA ",""],"is_official":true,)"
    R"("discountList":[{"a":1}],"tag":null,"source_content":"a b+c\n","status":"active"})";
// The refusing tree still has the tool node, holding view instead of edit, so a refusal rests on
// the missing edit key and not on an empty tree.
std::string PermTree(bool may_edit) {
  return std::string(R"({"code":0,"data":{"codeTree":{"project_management":{"workflow_analysis":{"tool":{")") +
         (may_edit ? "edit" : "view") + R"(":1}}}}}})";
}

class WorkflowEdit : public testsupport::WorkflowSession {
 protected:
  // The look-up by ID, the permission tree and the detail.
  void UpToDetail(bool may_edit = true, const std::string& owner = "bob") {
    fp.AddRule({.method = "GET", .path = kList, .query = {{"ids", kID}}, .answers = {fake::Answer::Json(RowPage(owner))}});
    fp.On("GET", kPerm, fake::Answer::Json(PermTree(may_edit)));
    // The rule carries project and read_source, so a detail request without either does not get
    // this answer.
    fp.AddRule({.method = "GET",
                .path = kVersionPath,
                .query = {{"project", "P1"}, {"read_source", "true"}},
                .answers = {fake::Answer::Json(kDetail)}});
  }
  void Put(fake::Answer a) { fp.On("PUT", kVersionPath, std::move(a)); }
  // Finds the first PUT in the log and copies it into last_put_, so the pointer outlives the loop
  // variable. The next call that finds a PUT overwrites what the pointer refers to; the result is
  // null when no PUT was sent.
  const fake::LoggedRequest* PutRequest() {
    for (const auto& r : fp.Requests()) {
      if (r.method == "PUT") {
        last_put_ = r;
        return &last_put_;
      }
    }
    return nullptr;
  }
  // Indexes the form by part name. A repeated name keeps the last part, so a count of 1 means that
  // the part is present, not that it was sent once.
  static std::map<std::string, fake::FormPart> Parts(const fake::LoggedRequest& r) {
    std::map<std::string, fake::FormPart> out;
    for (const auto& p : r.parts) out[p.name] = p;
    return out;
  }
  testsupport::RunResult Edit(std::vector<std::string> extra, const std::string& id = kID) {
    std::vector<std::string> args = {"workflow", "edit"};
    // An empty id leaves the positional argument out altogether, while an id of blanks is passed
    // on as typed. The input checks need both forms.
    if (!id.empty()) args.push_back(id);
    args.insert(args.end(), extra.begin(), extra.end());
    return env.Run(args);
  }

  fake::LoggedRequest last_put_;
};

TEST_F(WorkflowEdit, SendsTheWholeVersionWithTheEdits) {
  UpToDetail();
  // The answer carries a foreign id, its own message and an unknown member, to show which of them
  // reach the result.
  Put(fake::Answer::Json(R"({"name":"wf","id":"other","message":"ok","extra":7})"));
  auto r = Edit({"--current-version", "1.1.2", "-d", "new text", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;

  const fake::LoggedRequest* put = PutRequest();
  ASSERT_NE(put, nullptr);
  EXPECT_EQ(put->query.at("project"), std::vector<std::string>{"P1"});
  EXPECT_EQ(put->query.at("zone"), std::vector<std::string>{"yq"});
  EXPECT_EQ(put->query.at("lang"), std::vector<std::string>{"en"});
  auto parts = Parts(*put);
  // Without --new-version the current version is sent as new_version, and without --new-name an
  // empty new_name goes out. The list "WGS", " RNA ", "" is trimmed, loses its empty entry and
  // becomes "WGS,RNA"; true becomes "True".
  const std::map<std::string, std::string> want = {
      {"description", "new text"},   {"version", "1.1.2"},         {"new_version", "1.1.2"},
      {"new_name", ""},              {"project", "P1"},            {"is_official", "True"},
      {"omics", "WGS,RNA"},          {"discountList", R"([{"a":1}])"}, {"name", "wf"},
      {"source_content", "YSUyMGIlMkJjJTBB"}};
  for (const auto& [name, value] : want) {
    // The presence check has to come first: operator[] would insert an empty part for a missing
    // name, and the empty new_name would then pass without having been sent.
    ASSERT_EQ(parts.count(name), 1u) << name;
    EXPECT_EQ(parts[name].data, value) << name;
  }
  EXPECT_EQ(parts.count("tag"), 0u);     // null in the detail: not sent
  EXPECT_EQ(parts.count("status"), 0u);  // not a form key
  ASSERT_EQ(parts.count("source"), 1u);
  EXPECT_EQ(parts["source"].filename, "blob");
  EXPECT_EQ(parts["source"].data, "a b+c\n");

  auto e = jsonv::Parse(r.out);
  ASSERT_TRUE(e.has_value()) << r.out;
  // The id stays the one looked up, not "other", and the message is the command's own instead of
  // "ok". The unknown member extra is carried over, and the status comes from the detail because
  // the answer has none.
  EXPECT_EQ(jsonv::Write(*e->get("data")),
            std::string(R"({"extra":7,"id":")") + kID +
                R"(","message":"编辑成功","name":"wf","status":"active","version":"1.1.2"})");
  EXPECT_EQ(e->get("message")->as_string(), "编辑成功");
}

TEST_F(WorkflowEdit, TableOwnerAndNewVersion) {
  UpToDetail(false, "alice");  // the owner needs no edit permission
  // This answer has a status, which wins over the "active" of the detail.
  Put(fake::Answer::Json(R"({"name":"wf2","status":"draft"})"));
  auto r = Edit({"--current-version", "1.1.2", "--new-version", "1.1.5", "--new-name", "wf2"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The version row keeps 1.1.2 although 1.1.5 was sent as new_version, while the name row follows
  // the answer.
  EXPECT_EQ(r.out, std::string("id\t") + kID + "\nname\twf2\nversion\t1.1.2\nstatus\tdraft\nmessage\t编辑成功\n");
  auto parts = Parts(*PutRequest());
  EXPECT_EQ(parts["new_version"].data, "1.1.5");
  EXPECT_EQ(parts["new_name"].data, "wf2");
}

// Input refused before any request, in the order of the checks.
TEST_F(WorkflowEdit, InputErrors) {
  // Several rows hold two faults, so the expected text shows which check runs first. A blank ID
  // with broken JSON gives 30604, so the ID precedes the JSON; version 1.1.1 with the name "x"
  // gives 30607, so the version order precedes the name length. A numeric current_version in the
  // JSON counts as missing.
  struct Case {
    std::string id;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"", {"--current-version", "1"}, "business_code: 30604\nhint: Provide the workflow ID or name\n"},
      {"  ", {"--json", "{bad"}, "business_code: 30604\n"},
      {"w", {"--json", "{bad", "--new-name", "x"}, "business_code: 30602\n"},
      {"w", {"--current-version", " "}, "business_code: 30604\nhint: Missing --current-version\n"},
      {"w", {"--json", R"({"current_version":1.2})"}, "hint: Missing --current-version\n"},
      {"w", {"--current-version", "1.1.2", "--new-version", "1.1.1", "--new-name", "x"},
       "business_code: 30607\nhint: New version 1.1.1 must be greater than current version 1.1.2\n"},
      {"w", {"--current-version", "1", "--new-name", "ab"},
       "business_code: 30605\nhint: Invalid workflow name length (2); must be 3-128 chars\n"},
      {"w", {"--current-version", "1", "--new-name", "1abc"}, "must start with a letter\n"},
      {"w", {"--current-version", "1", "--new-name", std::string(129, 'a')}, "name length (129)"},
      {"w", {"--current-version", "1", "--is-public-wdl", "y", "--input-module", "abc"},
       "business_code: 30606\nhint: Invalid value for is_public_wdl (\"y\"); only yes or no is allowed\n"},
      {"w", {"--current-version", "1", "--input-module", "abc"},
       "business_code: 30602\nhint: Parameter input_module must be valid JSON (e.g. {})\n"},
  };
  for (const auto& c : cases) {
    auto r = Edit(c.args, c.id);
    EXPECT_EQ(r.exit_code, 2) << c.err << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.err));
  }
  auto bad_json = Edit({"--json", "{bad"}, "w");
  EXPECT_EQ(bad_json.exit_code, 2);
  EXPECT_THAT(bad_json.err, HasSubstr("hint: Workflow configuration is invalid; check the JSON format\n"));
  // The log covers all the runs above, so a single request from one of them would fail here.
  EXPECT_TRUE(fp.Requests().empty());
}

TEST_F(WorkflowEdit, NewVersionAtOrBelowTheHighestIsRefusedBeforeTheDetail) {
  fp.AddRule({.method = "GET", .path = kList, .query = {{"ids", kID}}, .answers = {fake::Answer::Json(RowPage())}});
  fp.On("GET", kPerm, fake::Answer::Json(PermTree(true)));
  // 1.1.3 is above the current 1.1.2 and so passes the input check. It equals the highest version
  // in the looked-up row, and that comparison refuses it.
  auto r = Edit({"--current-version", "1.1.2", "--new-version", "1.1.3"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_THAT(r.err, HasSubstr("hint: workflow wf new version/1.1.3 is less than the current max version 1.1.3!\n"));
  EXPECT_EQ(fp.Count("GET", kVersionPath), 0u);
}

TEST_F(WorkflowEdit, LookUpFailures) {
  // The one row listed has the exact name, so it is the count of 2 that makes the look-up
  // ambiguous.
  fp.AddRule({.method = "GET", .path = kList, .query = {{"name", "two"}},
              .answers = {fake::Answer::Json(R"({"count":2,"workflow_list":[{"id":"a","name":"two"}]})")}});
  // A count of 1 is not enough: the row is named loose-2, and a name that differs from the one
  // typed is reported as not found.
  fp.AddRule({.method = "GET", .path = kList, .query = {{"name", "loose"}},
              .answers = {fake::Answer::Json(R"({"count":1,"workflow_list":[{"id":"a","name":"loose-2"}]})")}});
  auto two = Edit({"--current-version", "1.0"}, "two");
  EXPECT_EQ(two.exit_code, 2);
  EXPECT_THAT(two.err, HasSubstr("business_code: 30604\nhint: Parameter error\n"));

  auto loose = Edit({"--current-version", "1.0"}, "loose");
  EXPECT_EQ(loose.exit_code, 5);
  EXPECT_THAT(loose.err, HasSubstr("business_code: 30601\nhint: Workflow loose version 1.0 not found\n"));

  // The row belongs to bob and the tree lacks edit, so neither ownership nor permission lets alice
  // through. No detail rule is needed, as the run ends before that request.
  fp.AddRule({.method = "GET", .path = kList, .query = {{"ids", kID}}, .answers = {fake::Answer::Json(RowPage())}});
  fp.On("GET", kPerm, fake::Answer::Json(PermTree(false)));
  auto denied = Edit({"--current-version", "1.1.2"});
  EXPECT_EQ(denied.exit_code, 4);
  EXPECT_THAT(denied.err, HasSubstr(std::string("hint: No permission to edit workflow ") + kID + "\n"));
}

// Failures of the detail request name the workflow ID, those of the save the
// identifier typed (here a name).
TEST_F(WorkflowEdit, ServiceFailuresOfDetailAndSave) {
  fp.AddRule({.method = "GET", .path = kList, .query = {{"name", "wf"}}, .answers = {fake::Answer::Json(RowPage())}});
  fp.On("GET", kPerm, fake::Answer::Json(PermTree(true)));
  // The first run takes the 404; the second answer then serves both later runs, which have to get
  // past the detail to reach the save.
  fp.OnSequence("GET", kVersionPath, {fake::Answer::Json(R"({"msg":"no such"})", 404), fake::Answer::Json(kDetail)});
  auto missing = Edit({"--current-version", "1.1.2"}, "wf");
  EXPECT_EQ(missing.exit_code, 5);
  EXPECT_THAT(missing.err, HasSubstr(std::string("hint: Workflow ") + kID + " version 1.1.2 not found\n"));

  // One answer for each of the two remaining runs. The 403 becomes a permission error with the
  // command's own wording, while the 400 passes the service's text on as the hint.
  fp.OnSequence("PUT", kVersionPath,
                {fake::Answer::Json(R"({"msg":"forbidden"})", 403), fake::Answer::Json(R"({"msg":"Version exists"})", 400)});
  auto refused = Edit({"--current-version", "1.1.2", "--output", "json"}, "wf");
  EXPECT_EQ(refused.exit_code, 4);
  auto e = jsonv::Parse(refused.out);
  ASSERT_TRUE(e.has_value()) << refused.out;
  EXPECT_EQ(e->get("error")->get("detail")->get("business_code")->number(), 30603);
  EXPECT_EQ(jsonv::Write(*e->get("data")),
            R"({"api_msg":"forbidden","detail_message_en":"No permission to edit workflow wf",)"
            R"("detail_message_zh":"无权限编辑流程 wf"})");

  auto version = Edit({"--current-version", "1.1.2"}, "wf");
  EXPECT_EQ(version.exit_code, 2);
  EXPECT_THAT(version.err, HasSubstr("business_code: 30607\nhint: Version exists\n"));
  EXPECT_EQ(fp.Count("PUT", kVersionPath), 2u);  // never retried
}

// An answer code whose registry row is a permission row refuses the save as
// an edit the user may not make, naming the identifier typed.
TEST_F(WorkflowEdit, PermissionCodeOfTheSave) {
  UpToDetail();
  Put(fake::Answer::Code(30003, "denied"));
  auto r = Edit({"--current-version", "1.1.2", "--output", "json"});
  EXPECT_EQ(r.exit_code, 4) << r.out << r.err;
  auto e = jsonv::Parse(r.out);
  ASSERT_TRUE(e.has_value()) << r.out;
  // The service's 30003 is not shown as the business code; the command reports its own 30603, the
  // same as for a 403 answer.
  EXPECT_EQ(e->get("error")->get("detail")->get("business_code")->number(), 30603);
  EXPECT_EQ(e->get("error")->get("hint")->as_string(), std::string("No permission to edit workflow ") + kID);
  EXPECT_EQ(jsonv::Write(*e->get("data")),
            std::string(R"({"api_msg":"denied","detail_message_en":"No permission to edit workflow )") + kID +
                R"(","detail_message_zh":"无权限编辑流程 )" + kID + R"("})");
  // A refusal by answer code ends the run after one PUT, just as a refusal by HTTP status does.
  EXPECT_EQ(fp.Count("PUT", kVersionPath), 1u);
}

}  // namespace
