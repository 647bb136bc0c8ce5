// The project and public-library look-ups of one workflow and what their
// answers make of it.
#include <gtest/gtest.h>

#include "jsonv/json.h"
#include "support/fake_platform.h"
#include "unit/data/data_rig.h"
#include "wdl/resolve.h"

namespace {

constexpr const char* kPerm = "/api/user/vornSubjectBizPerm/getUserPermTree";
constexpr const char* kDetail = "/workflow/api/v1/workflows/findWorkflowDetail/";
constexpr const char* kSearch = "/api/publib/vornRes/search";
// The right to see details hangs on the "detail" leaf under "workflow". The tree used for the
// refusal has only "delete" there.
constexpr const char* kGranted =
    R"({"code":0,"data":{"codeTree":{"project_management":{"workflow_analysis":{"workflow":{"detail":1}}}}}})";

// The name of the payload, or the code and details of the error.
std::string Outcome(const tl::expected<wdl::InfoPayload, codes::CliError>& r) {
  // A success shows only the name, so a payload without one reads "found " with nothing after it.
  if (r) return "found " + r->name;
  return std::to_string(r.error().CliCode()) + " " + jsonv::Write(r.error().data);
}

// The viewer and the project are the same for every look-up here, so the outcomes differ only by
// the answers and the version.
const wdl::LookupScope kScope{.project = "P1", .viewer = {.current_user = "amy", .zone = "z"}};

// The permission tree is read before the detail, and a refusal or an unreadable tree ends the
// look-up there. The detail is taken from a filled "data" object, or else from the whole body. An
// empty body or an empty object means nothing was found, and the error then speaks of the version
// if one was asked for.
TEST(WdlLookup, Project) {
  struct Case {
    const char* scene;
    const char* perm;
    // HTTP status 200 does not mean success: a body with "error_type" gives its own message as the
    // error. With status 502 the body is not used and a fixed text stands in.
    int detail_status;  // 0: no detail request
    const char* detail;
    const char* version;
    const char* want;
  } cases[] = {
      {"detail in data", kGranted, 200, R"({"code":0,"data":{"name":"Hello"}})", "", "found Hello"},
      {"detail at the top", kGranted, 200, R"({"code":0,"name":"Top"})", "", "found Top"},
      {"an empty data object leaves the whole body", kGranted, 200, R"({"code":0,"msg":"ok","data":{}})", "",
       "found "},
      {"no detail", kGranted, 200, "", "", R"(30101 {"error":"未找到工作流: Hello"})"},
      {"no detail in that version", kGranted, 200, "{}", "9.9",
       R"(30101 {"error":"未找到工作流版本: Hello v9.9","hint":"请使用 vorn workflow ls 或 wdl info 查看可用版本"})"},
      {"the service's own error", kGranted, 200, R"({"error_type":"NotFound","message":"gone"})", "",
       R"(30101 {"error":"gone"})"},
      {"a failed request", kGranted, 502, "{}", "", R"(30101 {"error":"请先使用 vorn workflow ls 查询"})"},
      {"no detail permission", R"({"code":0,"data":{"codeTree":{"project_management":{"workflow_analysis":{"workflow":{"delete":true}}}}}})",
       0, "", "", "30102 null"},
      {"an unreadable permission tree", R"({"code":0,"data":[1]})", 0, "", "",
       R"(30101 {"error":"unmarshal user perm: cannot unmarshal array into an object"})"},
  };
  for (const auto& c : cases) {
    fake::FakePlatform fp;
    fp.ExpectEveryRuleUsed();
    datatest::DataRig rig(fp.BaseURL());
    fp.On("GET", kPerm, fake::Answer::Json(c.perm));
    // With status 0 no rule is set for the detail, because the look-up should have ended at the
    // permissions.
    if (c.detail_status != 0) fp.On("GET", kDetail, fake::Answer::Json(c.detail, c.detail_status));
    EXPECT_EQ(Outcome(wdl::FetchWdlPrivateInfo(*rig.http, kScope, "Hello", c.version)), c.want) << c.scene;
  }
}

// The search answer may hold near matches, so a record counts only if its name is exactly the one
// asked for: "Hello2" and "hello" do not. The hit's oid then leads to the detail, and that needs
// an id in its raw part. Each step that fails gives code 30104 with a text of its own.
TEST(WdlLookup, PublicLibrary) {
  struct Case {
    const char* scene;
    const char* records;
    const char* detail;  // null: no detail request
    const char* version;
    const char* want;
  } cases[] = {
      {"no hit", "[]", nullptr, "", R"(30104 {"error":"未找到公共库工作流: Hello"})"},
      {"only other names", R"([{"name":"Hello2","oid":"o2"},{"name":"hello","oid":"o3"}])", nullptr, "",
       R"(30104 {"error":"未找到公共库工作流: Hello"})"},
      {"the hit has no oid", R"([{"name":"Hello"}])", nullptr, "", R"(30104 {"error":"公共库工作流 Hello 缺少 oid"})"},
      {"no raw id", R"([{"name":"Hello","oid":"o1"}])", R"({"data":{"item":{"appName":"Hello"},"raw":{}}})", "",
       R"(30104 {"error":"未找到公共库工作流详情: Hello"})"},
      {"no raw id in that version", R"([{"name":"Hello","oid":"o1"}])", "", "2",
       R"(30104 {"error":"未找到工作流版本: Hello v2","hint":"请使用 vorn workflow ls 或 wdl info 查看可用版本"})"},
      {"an official mark that is no number", R"([{"name":"Hello","oid":"o1"}])",
       R"({"isSto":"yes","data":{"raw":{"id":"r"}}})", "",
       R"(30104 {"error":"unmarshal public workflow detail: cannot unmarshal string into field isSto of type number"})"},
      {"an item that is no object", R"([{"name":"Hello","oid":"o1"}])", R"({"data":{"item":[],"raw":{"id":"r"}}})", "",
       R"(30104 {"error":"unmarshal public workflow detail: cannot unmarshal array into field data.item of type object"})"},
  };
  for (const auto& c : cases) {
    fake::FakePlatform fp;
    fp.ExpectEveryRuleUsed();
    datatest::DataRig rig(fp.BaseURL());
    // The total is 2 in every case, even for an empty list, so the outcome rests on the records
    // themselves.
    fp.On("GET", kSearch, fake::Answer::Json(std::string(R"({"code":0,"data":{"total":2,"records":)") + c.records + "}}"));
    if (c.detail != nullptr) fp.On("GET", "/api/publib/vornApp/workflow/detail/o1/", fake::Answer::Json(c.detail));
    EXPECT_EQ(Outcome(wdl::FetchWdlPublicInfo(*rig.http, kScope, "Hello", c.version)), c.want) << c.scene;
  }
}

// The mark may come as a JSON number or as a text holding a number. It is compared by its text, so
// 1 and "1" match but 1.0, though equal as a number, does not.
TEST(WdlLookup, OfficialMarkAsNumberText) {
  for (const char* sto : {"1", R"("1")", "1.0"}) {
    fake::FakePlatform fp;
    datatest::DataRig rig(fp.BaseURL());
    fp.On("GET", kSearch, fake::Answer::Json(R"({"code":0,"data":{"total":1,"records":[{"name":"Hello","oid":"o1"}]}})"));
    fp.On("GET", "/api/publib/vornApp/workflow/detail/o1/",
          fake::Answer::Json(std::string(R"({"isSto":)") + sto + R"(,"data":{"item":{"appName":"Hello"},"raw":{"id":"r"}}})"));
    // A successful look-up also asks for images; an empty list is enough for it to go through.
    fp.On("GET", "/api/publib/vornApp/pageImage", fake::Answer::Json(R"({"data":{"records":[]}})"));
    auto r = wdl::FetchWdlPublicInfo(*rig.http, kScope, "Hello", "");
    ASSERT_TRUE(r.has_value()) << sto;
    // Only the number text "1" marks an official workflow.
    EXPECT_EQ(r->official_tag, std::string(sto) == "1.0" ? "" : "VORN") << sto;
  }
}

// All three errors carry the same code, so only the text can tell them apart. It is looked for in
// the error's own detail and also in "api_msg", where the server's message stands. A null error is
// answered with false.
TEST(WdlLookup, VersionMissingTest) {
  const codes::CliError plain = codes::New(30101, codes::ErrorDetail("未找到工作流版本: X v1"));
  const codes::CliError other = codes::New(30101, codes::ErrorDetail("请先使用 vorn workflow ls 查询"));
  jsonv::Object api = jsonv::Object::Map();
  api.set("api_msg", "未找到工作流版本");
  const codes::CliError from_server = codes::New(30101, std::move(api));
  EXPECT_FALSE(wdl::WdlErrIsVersionNotFound(nullptr));
  EXPECT_TRUE(wdl::WdlErrIsVersionNotFound(&plain));
  EXPECT_FALSE(wdl::WdlErrIsVersionNotFound(&other));
  EXPECT_TRUE(wdl::WdlErrIsVersionNotFound(&from_server));
}

}  // namespace
