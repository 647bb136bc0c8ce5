// The workflow list: request parameters, answer shapes, origin ids.
#include <gtest/gtest.h>

#include "client/response.h"
#include "jsonv/json.h"
#include "support/list_answer.h"
#include "wdl/list_page.h"
#include "wdl/rows.h"

namespace {

// Without is_public the request carries a row offset, (page - 1) * page_size: page 3 of 50 starts
// at 100. The public search takes the page number itself with a limit, and leaves the project out.
// There a lone name or user goes into "in" and "kw", while name, user and tag given together each
// get a parameter of their own.
TEST(WdlList, BuildParams) {
  struct Case {
    wdl::ListQuery q;
    const char* path;
    client::Query want;
  } cases[] = {
      {{.project = "P1", .page = 3, .page_size = 50},
       wdl::kWorkflowListPath,
       {{"offset", {"100"}}, {"page_size", {"50"}}, {"project", {"P1"}}}},
      {{.project = "P1", .name = "n", .user = "u", .tag = "a,b", .page = 1, .page_size = 20},
       wdl::kWorkflowListPath,
       {{"offset", {"0"}}, {"page_size", {"20"}}, {"project", {"P1"}}, {"name", {"n"}}, {"user_name", {"u"}},
        {"workflow_tag", {"a,b"}}}},
      // The largest page whose offset fits.
      {{.project = "P1", .page = INT64_MAX, .page_size = 50},
       wdl::kWorkflowListPath,
       {{"offset", {"9223372036854775800"}}, {"page_size", {"50"}}, {"project", {"P1"}}}},
      {{.project = "P1", .is_public = true, .page = 3, .page_size = 50},
       wdl::kPublicSearchPath,
       {{"limit", {"50"}}, {"page", {"3"}}, {"types", {"workflow"}}}},
      {{.is_public = true, .name = "n", .page = 1, .page_size = 20},
       wdl::kPublicSearchPath,
       {{"limit", {"20"}}, {"page", {"1"}}, {"types", {"workflow"}}, {"in", {"name"}}, {"kw", {"n"}}}},
      {{.is_public = true, .user = "u", .page = 1, .page_size = 20},
       wdl::kPublicSearchPath,
       {{"limit", {"20"}}, {"page", {"1"}}, {"types", {"workflow"}}, {"in", {"createdBy"}}, {"kw", {"u"}}}},
      {{.is_public = true, .name = "n", .user = "u", .tag = "t", .page = 1, .page_size = 20},
       wdl::kPublicSearchPath,
       {{"limit", {"20"}}, {"page", {"1"}}, {"types", {"workflow"}}, {"name", {"n"}}, {"user", {"u"}},
        {"tags", {"t"}}}},
  };
  // For page INT64_MAX of 50 rows the page is lowered until its offset fits: INT64_MAX / 50 * 50
  // is 9223372036854775800, seven below the maximum.
  for (const auto& c : cases) {
    wdl::ListRequest r = wdl::BuildWdlListParams(c.q);
    EXPECT_EQ(r.path, c.path);
    EXPECT_EQ(r.query, c.want) << c.q.name << "/" << c.q.user << "/" << c.q.page;
  }
}

// The highest page allowed is the last whose offset, (page - 1) * size, still fits in an int64.
TEST(WdlList, ClampPage) {
  EXPECT_EQ(wdl::ClampWdlListPage(3, 50), 3);
  // With one row a page the offset is INT64_MAX - 1, so even this page stands.
  EXPECT_EQ(wdl::ClampWdlListPage(INT64_MAX, 1), INT64_MAX);
  EXPECT_EQ(wdl::ClampWdlListPage(INT64_MAX, 2000), INT64_MAX / 2000 + 1);
  // A page already at the bound is not lowered again.
  EXPECT_EQ(wdl::ClampWdlListPage(INT64_MAX / 2000 + 1, 2000), INT64_MAX / 2000 + 1);
}

// The flag selects the shape: rows in workflow_list beside count, or records and total inside
// data. An empty body and null or absent members count as no rows and a zero total, but a count of
// 7 survives a null list. A count that is text or a fraction, a list that is no array and a row
// that is no object are errors.
TEST(WdlList, AnswerShapes) {
  const testsupport::ListAnswerCase cases[] = {
      {R"({"count":2,"workflow_list":[{"id":"a"},{"id":"b"}]})", false, 2, 2, ""},
      {R"({"code":0,"count":7,"workflow_list":null})", false, 0, 7, ""},
      {R"({"count":null})", false, 0, 0, ""},
      {"", false, 0, 0, ""},
      {R"({"data":{"total":3,"records":[{"name":"x"}]}})", true, 1, 3, ""},
      {R"({"data":null})", true, 0, 0, ""},
      {R"({"count":"2","workflow_list":[]})", false, 0, 0, "unmarshal wdl list: "},
      {R"({"count":2.5})", false, 0, 0, "unmarshal wdl list: "},
      {R"({"count":1,"workflow_list":{"id":"a"}})", false, 0, 0, "unmarshal wdl list: "},
      {R"({"count":1,"workflow_list":["a"]})", false, 0, 0, "unmarshal wdl list: "},
      {R"({"data":[]})", true, 0, 0, "unmarshal public wdl list: "},
      {R"({"data":{"total":"3"}})", true, 0, 0, "unmarshal public wdl list: "},
  };
  testsupport::ExpectListAnswers(cases, wdl::ExtractWdlListResponse);
}

// The origin's ID is used only when origin_type is not empty and is_edit is 0, as text or number;
// otherwise the record's own ID is returned, a numeric one as text.
TEST(WdlList, OriginID) {
  struct Case {
    const char* record;
    const char* want;
  } cases[] = {
      {R"({"id":"own","origin_id":"src","origin_type":"public","is_edit":"0"})", "src"},
      {R"({"id":"own","origin_id":"src","origin_type":"copy","is_edit":0})", "src"},
      {R"({"id":"own","origin_id":"src","origin_type":"public","is_edit":"1"})", "own"},
      {R"({"id":"own","origin_id":"src","origin_type":"","is_edit":"0"})", "own"},
      {R"({"id":"own","origin_id":"src","is_edit":"0"})", "own"},
      {R"({"id":12,"origin_type":"public"})", "12"},
  };
  for (const auto& c : cases) {
    auto v = jsonv::Parse(c.record);
    ASSERT_TRUE(v) << c.record;
    EXPECT_EQ(wdl::GetWdlOriginID(v->as_object()), c.want) << c.record;
  }
}

}  // namespace
