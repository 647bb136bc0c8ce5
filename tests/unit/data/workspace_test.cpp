// The workspace query against the fake platform.
#include <gtest/gtest.h>

#include "data/workspace.h"
#include "data_rig.h"
#include "jsonv/json.h"
#include "support/fake_platform.h"

namespace {

using fake::Answer;

// A usable answer needs a non-empty text workspace_id inside data; env_list is optional and read
// only beside data. When a name repeats, the later value wins: A is "1", then "2", and ends as
// "2". A wrong type anywhere in these members fails the whole call and names the field in the
// error.
TEST(FetchWorkspace, RequestAndAnswers) {
  struct Case {
    const char* name;
    Answer answer;
    const char* id;  // nullptr: failure
    // Holds the environment as JSON when id is set, otherwise the error details as JSON.
    const char* env_or_error;
  } cases[] = {
      {"id without env_list", Answer::Json(R"({"code":0,"data":{"workspace_id":"w1"}})"), "w1", "{}"},
      {"env_list beside data, later names win",
       Answer::Json(R"({"code":0,"data":{"workspace_id":"w1"},"env_list":[{"name":"A","value":"1"},)"
                    R"({"name":"VORN_WORK_USER_PATH","value":"/u"},{"name":"A","value":"2"}]})"),
       "w1", R"({"A":"2","VORN_WORK_USER_PATH":"/u"})"},
      {"env_list inside data is not read",
       Answer::Json(R"({"code":0,"data":{"workspace_id":"w1","env_list":[{"name":"A","value":"1"}]}})"), "w1", "{}"},
      {"empty body", Answer::Json(""), nullptr, R"({"error":"get_workspace 返回 workspace_id 为空"})"},
      {"null data", Answer::Json(R"({"code":0,"data":null})"), nullptr,
       R"({"error":"get_workspace 返回 workspace_id 为空"})"},
      {"empty id", Answer::Json(R"({"code":0,"data":{"workspace_id":""}})"), nullptr,
       R"({"error":"get_workspace 返回 workspace_id 为空"})"},
      {"numeric id", Answer::Json(R"({"code":0,"data":{"workspace_id":7}})"), nullptr,
       R"({"error":"unmarshal workspace: cannot unmarshal number into field data.workspace_id of type string"})"},
      {"env_list not a list", Answer::Json(R"({"code":0,"data":{"workspace_id":"w"},"env_list":{}})"), nullptr,
       R"({"error":"unmarshal workspace: cannot unmarshal object into field env_list of type array"})"},
      {"env value not a text",
       Answer::Json(R"({"code":0,"data":{"workspace_id":"w"},"env_list":[{"name":"A","value":1}]})"), nullptr,
       R"({"error":"unmarshal workspace: cannot unmarshal number into field env_list.value of type string"})"},
  };
  for (auto& c : cases) {
    fake::FakePlatform fp;
    fp.On("POST", data::kWorkspacePath, c.answer);
    datatest::DataRig rig(fp.BaseURL());
    auto ws = data::FetchWorkspace(client::WithModule({}, "task"), *rig.http, "P5");
    if (c.id) {
      ASSERT_TRUE(ws) << c.name << ": " << ws.error().Error();
      EXPECT_EQ(ws->id, c.id) << c.name;
      // The environment is copied into a JSON object so that one text comparison covers names and
      // values, and "{}" proves it empty.
      jsonv::Object env;
      for (const auto& [k, v] : ws->env) env.set(k, v);
      EXPECT_EQ(jsonv::Write(jsonv::Value(std::move(env))), c.env_or_error) << c.name;
    } else {
      ASSERT_FALSE(ws) << c.name;
      // These answers all arrive with code 0 or an empty body, so the client itself sees no
      // failure; the code 81201 comes from checking the workspace content.
      EXPECT_EQ(ws.error().CliCode(), 81201) << c.name;
      EXPECT_EQ(ws.error().ExitCode(), 1) << c.name;
      EXPECT_EQ(jsonv::Write(ws.error().data), c.env_or_error) << c.name;
    }
    auto req = fp.Requests().at(0);
    EXPECT_EQ(req.body, R"({"project_id":"P5"})") << c.name;
    // The body carries the project passed to the call, P5, while the header keeps the rig's own
    // project, P1. The two differ so that a mix-up would show.
    EXPECT_EQ(req.Header("X-Domain-Code"), "P1") << c.name;
  }
}

// Failures found by the client must come through with its own code, not 81201, which is kept for
// unusable workspace content.
TEST(FetchWorkspace, ClientFailuresPassUnchanged) {
  fake::FakePlatform fp;
  // The answers are used in order: the first call gets the unknown answer code, the second the
  // HTTP 401, so the two calls below cannot be swapped.
  fp.OnSequence("POST", data::kWorkspacePath, {Answer::Code(123456, "odd"), Answer::Json("{}", 401)});
  datatest::DataRig rig(fp.BaseURL());
  auto a = data::FetchWorkspace(client::WithModule({}, "task"), *rig.http, "P5");
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error().CliCode(), 81099);  // the caller's module decides the fallback row
  auto b = data::FetchWorkspace({}, *rig.http, "P5");
  ASSERT_FALSE(b);
  // Without a module the code is 60099, and the exit code 3 sets this failure apart from the exit
  // code 1 of unusable content.
  EXPECT_EQ(b.error().CliCode(), 60099);
  EXPECT_EQ(b.error().ExitCode(), 3);
}

}  // namespace
