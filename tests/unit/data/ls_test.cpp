/*
 * Checks the listing command from its input to its output. Page numbers are clamped, paths are
 * resolved and turned into parent and name-pattern pairs, records become JSON items, and those
 * items are rendered as short lines or as a table. The stages are tested apart: the rendering
 * tests start from hand-written payloads, not from the records built earlier. Their numbers pass
 * through Ints first, because the renderer is to see integers as the command supplies them.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "data/ls.h"
#include "jsonv/json.h"

namespace {

data::MetaQueryRecord Rec(const char* json) {
  data::MetaQueryRecord r;
  EXPECT_TRUE(r.UnmarshalJSON(json));
  return r;
}

// A page has a floor of 1 and no upper limit. A page size below 1 falls back to 20 instead of
// being raised to 1, while one above 200 is cut to 200.
TEST(ClampPaging, Table) {
  EXPECT_EQ(data::ClampPage(0), 1);
  EXPECT_EQ(data::ClampPage(INT64_MIN), 1);
  EXPECT_EQ(data::ClampPage(INT64_MAX), INT64_MAX);
  EXPECT_EQ(data::ClampPageSize(0), 20);
  EXPECT_EQ(data::ClampPageSize(-3), 20);
  EXPECT_EQ(data::ClampPageSize(500), 200);
  EXPECT_EQ(data::ClampPageSize(INT64_MAX), 200);
  EXPECT_EQ(data::ClampPageSize(37), 37);
}

// The short form holds just the name and the directory flag. In the long form sampleId becomes
// entity_id and sampleNum becomes sample_id, and joining "/Files/" with the name adds no second
// slash.
TEST(RecordLongOrName, Forms) {
  auto file = Rec(R"({"searchName":"a.fq","menuPath":"/Files/","fileSize":2048,"createTime":"t","sampleId":"E","snId":"S","sampleNum":"N"})");
  EXPECT_EQ(jsonv::Write(data::RecordLongOrName(false, file)), R"({"is_directory":false,"name":"a.fq"})");
  EXPECT_EQ(jsonv::Write(data::RecordLongOrName(true, file)),
            R"({"create_time":"t","entity_id":"E","is_directory":false,"name":"a.fq","path":"/Files/a.fq",)"
            R"("sample_id":"N","size":2048,"sn":"S"})");
  // For a directory menuName wins over name, and the size is null even though the record says 5.
  auto dir = Rec(R"({"name":"shown","menuName":"d","dataType":1,"menuPath":"/","fileSize":5})");
  EXPECT_EQ(jsonv::Write(data::RecordLongOrName(true, dir)),
            R"({"create_time":"","entity_id":"","is_directory":true,"name":"d","path":"d","sample_id":"","size":null,"sn":""})");
}

// A last part with * or ? is translated to a regular expression: "*.csv" becomes ".*\.csv" and
// "r?n" becomes "r.n". Without a wildcard the name is passed on untouched, so the dot in "a.txt"
// is not escaped. A leading blank belongs to the name.
TEST(BuildLsQuery, ResolvesSplitsAndPatterns) {
  struct Case {
    const char* cwd;
    const char* path;
    const char* parent;
    const char* pattern;
    const char* resolved;
  } cases[] = {
      {"/Files", "", "", "Files", "/Files"},
      {"", "", "", "Files", "/Files"},
      {"/Files", "/", "", "Files", "/Files"},
      {"/Files", "/Files/", "", "Files", "/Files"},
      {"/Files/a", "datasets/", "/Files/a", "datasets", "/Files/a/datasets"},
      {"/Files/a", "../b", "/Files", "b", "/Files/b"},
      {"/Files", "*.csv", "/Files", ".*\\.csv", "/Files/*.csv"},
      {"/Files", "r?n", "/Files", "r.n", "/Files/r?n"},
      {"/Files", "a.txt", "/Files", "a.txt", "/Files/a.txt"},
      {"/Files", " b", "/Files", " b", "/Files/ b"},
  };
  for (const auto& c : cases) {
    // The three lists run in parallel, with one entry for the single path given.
    auto q = data::BuildLsQuery(c.cwd, {c.path});
    EXPECT_EQ(q.parents, std::vector<std::string>{c.parent}) << c.path;
    EXPECT_EQ(q.patterns, std::vector<std::string>{c.pattern}) << c.path;
    EXPECT_EQ(q.resolved, std::vector<std::string>{c.resolved}) << c.path;
  }
}

// Whole numbers of parsed text become integers, as the command builds them.
jsonv::Value Ints(const jsonv::Value& v) {
  // A number is whole when it survives the trip through long long: 45.0 comes back equal and is
  // converted, while 1.5 would come back as 1 and stays a double.
  if (v.is_double() && v.as_double() == static_cast<double>(static_cast<long long>(v.as_double()))) {
    return jsonv::Value(static_cast<long long>(v.as_double()));
  }
  if (v.is_array()) {
    jsonv::Array a;
    for (const auto& e : v.as_array()) a.push_back(Ints(e));
    return jsonv::Value(std::move(a));
  }
  // Containers are rebuilt with converted members, so numbers nested inside items, such as size,
  // are reached too.
  if (v.is_object()) {
    jsonv::Object o;
    for (const auto& m : v.as_object().members()) o.set(m.first, Ints(m.second));
    return jsonv::Value(std::move(o));
  }
  return v;
}

std::string Render(bool long_form, const char* payload) {
  std::ostringstream w;
  auto v = jsonv::Parse(payload);
  EXPECT_TRUE(v);
  // RenderDataLsTable returns the renderer for the chosen form; its result is checked here so that
  // a failed rendering isn't mistaken for wrong text.
  EXPECT_TRUE(data::RenderDataLsTable(long_form)(w, Ints(*v)));
  return w.str();
}

// Items that are null or no list print an empty line, and a payload that is plain text prints as
// it is. Directories are coloured in the short form, and an escape byte in a name becomes a
// visible symbol. The page count rounds up: 45 entries at 20 a page make 3 pages, so the hint for
// page 2 appears, while 2 entries fit on one page and give no hint. Empty and null cells of the
// table show "-".
TEST(RenderDataLsTable, ShortLongAndEmpty) {
  EXPECT_EQ(Render(false, R"({"items":null,"total":0,"page":1,"page_size":20})"), "\n");
  EXPECT_EQ(Render(true, R"({"items":"x"})"), "\n");
  EXPECT_EQ(Render(false, R"("text")"), "text\n");
  EXPECT_EQ(Render(false, R"({"items":[{"name":"d","is_directory":true},{"name":"f\u001b[2J","is_directory":false}],)"
                          R"("total":45,"page":1,"page_size":20})"),
            "\x1b[34md\x1b[0m\n"
            "f\xE2\x90\x9B[2J\n"
            "共 45 条，第 1/3 页，使用 --page 2 查看下一页\n");
  EXPECT_EQ(Render(true, R"({"items":[{"name":"a","path":"/Files/a","size":1152,"create_time":"t","entity_id":"",)"
                         R"("sn":"S","sample_id":""},{"name":"d","path":"/Files/d","size":null,"create_time":"",)"
                         R"("entity_id":"","sn":"","sample_id":""}],"total":2,"page":1,"page_size":20})"),
            "+-----+---------+------+------------+----------+---+----------+\n"
            "|NAME |PATH     |SIZE  |CREATE TIME |ENTITY ID |SN |SAMPLE ID |\n"
            "+-----+---------+------+------------+----------+---+----------+\n"
            "|a    |/Files/a |1.12K |t           |-         |S  |-         |\n"
            "|d    |/Files/d |-     |            |-         |-  |-         |\n"
            "+-----+---------+------+------------+----------+---+----------+\n"
            "共 2 条，第 1/1 页\n");
}

}  // namespace
