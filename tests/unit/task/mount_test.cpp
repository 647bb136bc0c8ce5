/*
 * Tests the lookup of files by path: the query body built from the wanted paths, and the matching
 * of the returned records against those paths. The query sends folders and names as two separate
 * lists, so an answer can hold pairs nobody asked for, and the matching has to sort them out.
 */
#include "task/mount.h"

#include <gtest/gtest.h>

#include "jsonv/json.h"

namespace task {
namespace {

using Strings = std::vector<std::string>;

// Objects are parsed as records here. Text that is not an array gives an empty list, without a
// failure if it parsed.
jsonv::Array Records(const std::string& text) {
  auto v = jsonv::Parse(text, {.objects_as_records = true});
  EXPECT_TRUE(v.has_value()) << text;
  return v && v->is_array() ? v->as_array() : jsonv::Array{};
}

std::string Compact(const jsonv::Value& v) { return jsonv::Write(v, {.indent = false, .escape_html = false}); }

TEST(MatchMountRecords, Table) {
  struct Case {
    const char* name;
    Strings paths;
    std::string records;
    Strings item_paths;  // resultPath of each item, in order
    Strings missing;
  } cases[] = {
      {"cross product member not asked for is ignored",
       {"/Files/a/x.gef", "/Files/b/y.gef"},
       R"([{"menuPath":"/Files/a","searchName":"x.gef","path":"p1"},
           {"menuPath":"/Files/a","searchName":"y.gef","path":"p2"},
           {"menuPath":"/Files/b","searchName":"y.gef","path":"p3"}])",
       {"p1", "p3"},
       {}},
      {"a path twice, found once: one item",
       {"/F/a", "/F/a"},
       R"([{"menuPath":"/F","searchName":"a","path":"p"}])",
       {"p"},
       {}},
      {"a path twice, not found: missing twice, caller's order",
       {"/F/b", "/F/a", "/F/b"},
       R"([{"menuPath":"/F","searchName":"a","path":"p"}])",
       {"p"},
       {"/F/b", "/F/b"}},
      {"two records with one key: two items",
       {"/F/a"},
       R"([{"menuPath":"/F","searchName":"a","path":"p1"},{"menuPath":"/F","searchName":"a","path":"p2"}])",
       {"p1", "p2"},
       {}},
      {"trailing slash: found only by an empty name",
       {"/F/"},
       R"([{"menuPath":"/F","searchName":"x","path":"p1"},{"menuPath":"/F","searchName":"","path":"p2"}])",
       {"p2"},
       {}},
      {"bare name and empty path are always missing",
       {"a.gef", ""},
       R"([{"menuPath":"","searchName":"a.gef","path":"p"}])",
       {},
       {"a.gef", ""}},
      {"non-text menuPath or searchName counts as empty",
       {"/7", "/F/"},
       R"([{"menuPath":7,"searchName":"7","path":"p1"},{"menuPath":"/F","searchName":null,"path":"p2"},
           {"searchName":"7","path":"p3"}])",
       {"p1", "p2", "p3"},
       {}},
      {"no records",
       {"/F/a"},
       "[]",
       {},
       {"/F/a"}},
  };
  for (const auto& c : cases) {
    // A path is split at its last slash and both halves must equal the record's: "/7" is an empty
    // folder and the name "7". Items follow the records, so a path given twice yields one item if
    // one record fits; missing follows the caller's list and repeats it.
    MountLookup got = MatchMountRecords(Records(c.records), c.paths);
    Strings item_paths;
    for (const jsonv::Value& item : got.items) item_paths.push_back(item.get("resultPath")->as_string());
    EXPECT_EQ(item_paths, c.item_paths) << c.name;
    EXPECT_EQ(got.missing, c.missing) << c.name;
  }
}

TEST(MatchMountRecords, ItemHoldsEightTexts) {
  MountLookup got = MatchMountRecords(
      Records(R"([{"menuPath":"/F","searchName":"a","id":12,"dataType":"file","taskId":null,"projectId":"P1",
                   "name":"a","path":null,"extra":"x"}])"),
      {"/F/a"});
  ASSERT_EQ(got.items.size(), 1u);
  // The number 12 turns into text, path is renamed resultPath, and null or absent fields such as
  // taskId and wfName become empty text. The unknown extra is dropped.
  EXPECT_EQ(Compact(got.items[0]), R"({"dataType":"file","id":"12","menuPath":"/F","name":"a","projectId":"P1",)"
                                   R"("resultPath":"","taskId":"","wfName":""})");
}

TEST(MountQueryBody, DistinctPartsOfPathsWithASlash) {
  // The second argument is the zone, the third the subnet. Each folder and name is sent once, in
  // order of first use, and "bare" is left out for want of a slash. Two folders and two names
  // allow four pairs, though /Files/b/y.gef was not wanted.
  jsonv::Value body = MountQueryBody("P1", "", "hpc", {"/Files/a/x.gef", "/Files/b/x.gef", "/Files/a/y.gef",
                                                       "bare", "/Files/a/x.gef"});
  EXPECT_EQ(Compact(body), R"({"menuPathList":["/Files/a","/Files/b"],"projectId":"P1",)"
                           R"("searchNameList":["x.gef","y.gef"],"subnet":"hpc","zone":""})");
}

}  // namespace
}  // namespace task
