/*
 * Checks how path arguments from a flag and from merged JSON parameters become a list of paths,
 * including which source wins for copy and move and which error each bad form gives.
 */
#include <gtest/gtest.h>

#include "data/path_list.h"
#include "jsonv/json.h"

namespace {

using Strings = std::vector<std::string>;

// as_object requires a parsed object, so the texts passed in must be valid JSON objects.
jsonv::Object Obj(const char* json) {
  auto v = jsonv::Parse(json);
  EXPECT_TRUE(v) << json;
  return v->as_object();
}

// When no usable path remains, the result is a single empty path, not an empty list. Commas also
// split strings inside an array, non-strings are skipped, and blanks are kept, so "a, b/" gives
// "a" and " b/".
TEST(PathsFromMerged, Table) {
  const std::pair<const char*, Strings> cases[] = {
      {R"({})", {""}},
      {R"({"path":5})", {""}},
      {R"({"path":null})", {""}},
      {R"({"path":""})", {""}},
      {R"({"path":[1,"",true]})", {""}},
      {R"({"path":"a,b"})", {"a", "b"}},
      {R"({"path":"a, b/"})", {"a", " b/"}},
      {R"({"path":",,a,,"})", {"a"}},
      {R"({"path":",,"})", {""}},
      {R"({"path":["x",2,"y,z"]})", {"x", "y", "z"}},
  };
  for (const auto& [json, want] : cases) EXPECT_EQ(data::PathsFromMerged(Obj(json)), want) << json;
}

TEST(ExpandCommaPaths, Table) {
  EXPECT_EQ(data::ExpandCommaPaths({}), Strings{""});
  EXPECT_EQ(data::ExpandCommaPaths({"a", "b,,c", ","}), (Strings{"a", "b", "c"}));
}

// The flag and the merged parameters are separate inputs, so a case can fill both and show which
// one is used.
struct CopyCase {
  const char* merged;
  const char* flag;
  int code;             // 0: success
  const char* details;  // or the joined paths
};

// An array in row comes first: an empty one fails even with a flag given. Next comes the flag,
// then the merged path. Commas split the flag and path strings but not file_path, so "x,y" remains
// one name. The row reported in errors counts from 0. The 10611 for a path array is the code
// passed in by the caller.
TEST(ResolveCopyMovePaths, Table) {
  const std::string hint = "for batch copy use row[].file_path; a single object can use the path string.";
  const CopyCase cases[] = {
      {R"({"row":[]})", "/Files/a", 10008, R"({"error":"row 不能为空"})"},
      {R"({"row":[{"file_path":"a"},{"file_path":""}]})", "", 10009, R"({"row":"1"})"},
      {R"({"row":["a"]})", "", 2, R"({"error":"row[0] 格式无效","hint":"请在 row[] 的每一行中填写 file_path"})"},
      {R"({"row":[{"file_path":"x,y"},{"file_path":"/Files/z"}],"path":[1]})", "", 0, "/Files/d/x,y|/Files/z"},
      {R"({"row":"ignored","path":"a, b/"})", "", 0, "/Files/d/a|/Files/d/ b"},
      {R"({"path":[]})", "", 10611, R"({"error":"不支持 path 数组入参，请改用 row[].file_path"})"},
      {R"({})", ",,", 2, R"({"error":"--path 参数无效","hint":"for batch copy use row[].file_path; a single object can use the path string."})"},
      {R"({})", "", 2, R"({"error":"--path 参数无效","hint":"for batch copy use row[].file_path; a single object can use the path string."})"},
      {R"({"path":"ignored"})", "../up", 0, "/Files/up"},
  };
  for (const auto& c : cases) {
    auto r = data::ResolveCopyMovePaths(c.flag, Obj(c.merged), "/Files/d", hint, 10611);
    if (c.code == 0) {
      ASSERT_TRUE(r) << c.merged;
      std::string joined;
      // Joined with "|" because a comma can be part of a path here.
      for (const auto& p : *r) joined += (joined.empty() ? "" : "|") + p;
      EXPECT_EQ(joined, c.details);
    } else {
      ASSERT_FALSE(r) << c.merged;
      EXPECT_EQ(r.error().CliCode(), c.code) << c.merged;
      EXPECT_EQ(jsonv::Write(r.error().data, {.indent = false, .escape_html = false}), c.details) << c.merged;
    }
  }
}

}  // namespace
