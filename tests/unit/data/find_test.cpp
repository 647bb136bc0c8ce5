/*
 * Follows the find command from its input to its output without a network. FindCriteriaFromMerged
 * reads the criteria out of merged JSON input, and BuildFindRequest turns them into a start path,
 * a request body and an echo of the filters, or into an error with a code. FindRow then shapes a
 * returned record into an output row, and RenderDataFindTable prints the rows with a paging hint.
 * Results are mostly compared as JSON text, so key order counts too.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "data/find.h"
#include "jsonv/json.h"

namespace {

// A failed request becomes a text such as "error 10404", so a table test reports the code as a
// plain mismatch instead of reading a missing body.
std::string Body(const tl::expected<data::FindRequest, codes::CliError>& r) {
  return r ? jsonv::Write(r->body) : "error " + std::to_string(r.error().entry.cli_code);
}
std::string Filters(const tl::expected<data::FindRequest, codes::CliError>& r) {
  return r ? jsonv::Write(r->filters) : "error";
}

// Keys appear in alphabetical order. The zone is kept apart from the other three because several
// criteria add keys that sort between recursion and zone.
constexpr const char* kBase = R"("menuPathRegexpMany":["/Files/a"],"projectId":"P","recursion":1)";
constexpr const char* kZone = R"("zone":"Z")";

// The body keys a criterion adds, beside the four that are always sent.
std::string With(const std::string& extra_before, const std::string& extra_after = "") {
  // For example, dataType sorts before menuPathRegexpMany and goes in extra_before, while sampleId
  // sorts after recursion and goes in extra_after. The caller must choose the right side, as
  // nothing is sorted here.
  std::string s = "{";
  if (!extra_before.empty()) s += extra_before + ",";
  s += kBase;
  if (!extra_after.empty()) s += "," + extra_after;
  return s + "," + kZone + "}";
}

// One value goes out under a single key and several under a list key, as with sampleId and
// sampleIdList; name uses a list in both cases. The echo keeps lists even for one value, except
// for task, where a single one stays plain text. A list of nothing but commas and blanks adds
// neither key nor echo, yet a time of "~" is echoed although it sets no limit. Size units are
// powers of 1024: 1.5K is 1.5 * 1024 = 1536, and 100M is 100 * 1024 * 1024 = 104857600.
TEST(BuildFindRequest, EachCriterionAddsItsKeysAndEcho) {
  struct Case {
    data::FindCriteria c;
    std::string body;
    const char* filters;
  } cases[] = {
      {{}, With(""), "{}"},
      {{.type = "d"}, With(R"("dataType":1)"), R"({"type":"d"})"},
      {{.type = "f"}, With(R"("dataType":0)"), R"({"type":"f"})"},
      {{.name = "*.csv"}, With("", R"("searchNameRegexpMany":["*.csv"])"), R"({"name":["*.csv"]})"},
      {{.name = "a.fq, b?.fq"}, With("", R"("searchNameRegexpMany":["a.fq","b?.fq"])"),
       R"({"name":["a.fq","b?.fq"]})"},
      {{.name = " , "}, With(""), "{}"},
      {{.entity = "s1"}, With("", R"("sampleId":"s1")"), R"({"entity":["s1"]})"},
      {{.entity = "s1,s2"}, With("", R"("sampleIdList":["s1","s2"])"), R"({"entity":["s1","s2"]})"},
      {{.entity = ","}, With(""), "{}"},
      {{.sample = "N1"}, With("", R"("sampleNum":"N1")"), R"({"sample":["N1"]})"},
      {{.sample = "N1, N2"}, With("", R"("sampleNumList":["N1","N2"])"), R"({"sample":["N1","N2"]})"},
      {{.sn = "C1"}, With("", R"("snId":"C1")"), R"({"sn":["C1"]})"},
      {{.sn = "C1,C2"}, With("", R"("snIdList":["C1","C2"])"), R"({"sn":["C1","C2"]})"},
      {{.task = "t1"}, With("", R"("taskId":"t1")"), R"({"task":"t1"})"},
      {{.task = "t1,t2"}, With("", R"("taskIdList":["t1","t2"])"), R"({"task":["t1","t2"]})"},
      {{.user = "u1"}, With(R"("creator":"u1")"), R"({"user":["u1"]})"},
      {{.user = "u1,u2"}, With(R"("creatorList":["u1","u2"])"), R"({"user":["u1","u2"]})"},
      // processId sorts between menuPathRegexpMany and projectId.
      {{.workflow = "wgs 1.2"},
       R"({"menuPathRegexpMany":["/Files/a"],"processId":"wgs","processVersion":"1.2","projectId":"P","recursion":1,"zone":"Z"})",
       R"({"workflow":"wgs 1.2"})"},
      {{.workflow = "wgs"}, R"({"menuPathRegexpMany":["/Files/a"],"processId":"wgs","projectId":"P","recursion":1,"zone":"Z"})",
       R"({"workflow":"wgs"})"},
      {{.workflow = "my wgs 1.2"},
       R"({"menuPathRegexpMany":["/Files/a"],"processId":"my","projectId":"P","recursion":1,"zone":"Z"})",
       R"({"workflow":"my wgs 1.2"})"},
      {{.size = "+100M"}, With(R"("fileSizeRangeGt":104857600)"), R"({"size":"+100M"})"},
      {{.size = "-1G"}, With(R"("fileSizeRangeLt":1073741824)"), R"({"size":"-1G"})"},
      {{.size = "100M"}, With(R"("fileSizeRangeEq":104857600)"), R"({"size":"100M"})"},
      {{.size = "1.5K"}, With(R"("fileSizeRangeEq":1536)"), R"({"size":"1.5K"})"},
      // The key follows the first character as typed, so a leading blank means "equal".
      {{.size = " +100M"}, With(R"("fileSizeRangeEq":104857600)"), R"({"size":" +100M"})"},
      {{.time = "2024-01-01"},
       With(R"("endQueryTime":"2024-01-01 23:59:59")", R"("startQueryTime":"2024-01-01 00:00:00")"),
       R"({"time":"2024-01-01"})"},
      {{.time = "2024/01/01~2024/12/31"},
       With(R"("endQueryTime":"2024-12-31 23:59:59")", R"("startQueryTime":"2024-01-01 00:00:00")"),
       R"({"time":"2024/01/01~2024/12/31"})"},
      {{.time = "~2024-12-31"}, With(R"("endQueryTime":"2024-12-31 23:59:59")"), R"({"time":"~2024-12-31"})"},
      {{.time = "2024-01-01~"}, With("", R"("startQueryTime":"2024-01-01 00:00:00")"), R"({"time":"2024-01-01~"})"},
      {{.time = "~"}, With(""), R"({"time":"~"})"},
  };
  for (const auto& c : cases) {
    // The path, project and zone stay the same for the whole table, so a difference in the body
    // comes from the criterion alone.
    auto r = data::BuildFindRequest(c.c, "/Files/a", "P", "Z");
    EXPECT_EQ(Body(r), c.body) << c.body;
    EXPECT_EQ(Filters(r), c.filters) << c.body;
  }
}

// A given path is joined to the current directory and cleaned, so ".." from /Files/a/ gives /Files
// without a trailing slash. An absolute path replaces the current directory, and with neither one
// the search starts at /Files.
TEST(BuildFindRequest, StartPath) {
  struct Case {
    const char* cwd;
    const char* path;
    const char* start;
  } cases[] = {
      {"/Files/a/", "", "/Files/a/"},  // the current directory is sent as it is, not cleaned
      {"", "", "/Files"},
      {"/Files/a/", ".", "/Files/a"},
      {"/Files/a/", "..", "/Files"},
      {"/Files/a", "b/c", "/Files/a/b/c"},
      {"/Files/a", "/Files/x//y/", "/Files/x/y"},
  };
  for (const auto& c : cases) {
    auto r = data::BuildFindRequest({.path = c.path}, c.cwd, "P", "Z");
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->start_path, c.start) << c.cwd << " " << c.path;
    // The body must carry the same path that start_path reports, as a list with one item.
    EXPECT_EQ(jsonv::Write(*r->body.get("menuPathRegexpMany")), "[\"" + std::string(c.start) + "\"]");
    EXPECT_EQ(Filters(r), "{}") << "the path is not a filter";
  }
}

// The type must be exactly "d" or "f", with no blanks or capitals. A size needs both a number and
// a unit, so "100" and "+M" are refused. A time needs two-digit months and days, a date that
// exists, and at most one "~" without blanks around it.
TEST(BuildFindRequest, ValidationErrors) {
  struct Case {
    data::FindCriteria c;
    int code;
    // Null means that the codes are compared but the details are not.
    const char* details;
  } cases[] = {
      {{.type = "F"}, 10410, R"({"type":"F"})"},
      {{.type = "file"}, 10410, R"({"type":"file"})"},
      {{.type = " f"}, 10410, R"({"type":" f"})"},
      {{.size = "100"}, 10404, R"({"size":"100"})"},
      {{.size = "big"}, 10404, R"({"size":"big"})"},
      {{.size = "+M"}, 10404, R"({"size":"+M"})"},
      {{.time = "2024-1-1"}, 10405,
       R"({"error":"invalid time range \"2024-1-1\": invalid date \"2024-1-1\""})"},
      {{.time = "2024-01-01 ~ 2024-12-31"}, 10405, nullptr},
      {{.time = "a~b~c"}, 10405, nullptr},
      {{.time = "20240101"}, 10405, nullptr},
      {{.time = "2024-02-30"}, 10405, nullptr},
      // The type is checked first, then the size, then the time.
      {{.type = "x", .size = "100"}, 10410, R"({"type":"x"})"},
      {{.size = "100", .time = "bad"}, 10404, R"({"size":"100"})"},
  };
  for (const auto& c : cases) {
    auto r = data::BuildFindRequest(c.c, "/Files", "P", "Z");
    ASSERT_FALSE(r) << c.code;
    EXPECT_EQ(r.error().entry.cli_code, c.code);
    EXPECT_EQ(r.error().entry.exit_code, 2);
    if (c.details) {
      EXPECT_EQ(jsonv::Write(r.error().data), c.details);
    }
  }
}

// Values of the wrong JSON type are not converted or reported: the number 7, the list, the object
// and null leave their fields empty, just as a missing key does.
TEST(FindCriteriaFromMerged, OnlyNonEmptyTextsCount) {
  auto m = jsonv::Parse(R"({"path":"/Files/x","type":7,"name":["a"],"size":{"x":1},"user":"","task":"t1","sn":null})");
  ASSERT_TRUE(m);
  auto c = data::FindCriteriaFromMerged(m->as_object());
  EXPECT_EQ(c.path, "/Files/x");
  EXPECT_EQ(c.type, "");
  EXPECT_EQ(c.name, "");
  EXPECT_EQ(c.size, "");
  EXPECT_EQ(c.user, "");
  EXPECT_EQ(c.task, "t1");
  EXPECT_EQ(c.sn, "");
}

// A file row takes its name from name and turns the size text "1536" into a number. A directory
// row takes menuName instead and has a null size, even though the record says 9. The identifiers
// change names on the way: sampleId becomes entity_id, and sampleNum becomes sample_id.
TEST(FindRow, FileAndDirectory) {
  data::MetaQueryRecord file;
  ASSERT_TRUE(file.UnmarshalJSON(
      R"({"name":"a.fq","menuName":"m","dataType":0,"menuPath":"/Files/raw","fileSize":"1536","createTime":"t",)"
      R"("sampleId":"E","snId":"S","sampleNum":"N"})"));
  EXPECT_EQ(jsonv::Write(data::FindRow(file)),
            R"({"create_time":"t","entity_id":"E","name":"a.fq","path":"/Files/raw","sample_id":"N","size":1536,"sn":"S"})");
  data::MetaQueryRecord dir;
  ASSERT_TRUE(dir.UnmarshalJSON(R"({"name":"n","menuName":"raw","dataType":1,"menuPath":"/Files/","fileSize":9})"));
  EXPECT_EQ(jsonv::Write(data::FindRow(dir)),
            R"({"create_time":"","entity_id":"","name":"raw","path":"/Files/","sample_id":"","size":null,"sn":""})");
}

TEST(RenderDataFindTable, RowsDashesAndHint) {
  auto payload = jsonv::Parse(
      R"({"items":[{"name":"raw","path":"/Files","size":null,"create_time":"t1","entity_id":"","sn":"","sample_id":""},)"
      R"({"name":"a.fq","path":"/Files/raw","size":1536,"create_time":"t2","entity_id":"E","sn":"S","sample_id":"N"}],)"
      R"("page":1,"page_size":2,"total":5})");
  ASSERT_TRUE(payload);
  // Decoded JSON numbers are floating; the payload the command builds holds integers.
  jsonv::Object items = payload->as_object();
  jsonv::Array rows = items.find("items")->as_array();
  rows[1].as_object().set("size", jsonv::Value(1536));
  // The edited rows have to be set back explicitly, so that the payload holds the integer size.
  items.set("items", jsonv::Value(rows));
  items.set("page", jsonv::Value(1));
  items.set("page_size", jsonv::Value(2));
  items.set("total", jsonv::Value(5));
  std::ostringstream w;
  ASSERT_TRUE(data::RenderDataFindTable()(w, jsonv::Value(items)));
  const std::string out = w.str();
  EXPECT_NE(out.find("|NAME "), std::string::npos) << out;
  // Empty texts and the null size are shown as "-", and cells are padded to the widest entry in
  // their column.
  EXPECT_NE(out.find("|raw  |/Files     |-     |t1          |-         |-  |-         |"), std::string::npos) << out;
  EXPECT_NE(out.find("|a.fq |/Files/raw |1.50K |t2          |E         |S  |N         |"), std::string::npos) << out;
  // Five items at two per page make three pages, so page 1 of 3 points on to page 2.
  EXPECT_NE(out.find("共 5 条，第 1/3 页，使用 --page 2 查看下一页\n"), std::string::npos) << out;
}

TEST(RenderDataFindTable, NoRowsIsOneEmptyLine) {
  // An empty list, a missing one and one of the wrong type print alike, and a total of 3 does not
  // bring out the paging hint.
  const char* payloads[] = {R"({"items":[],"total":0})", R"({"total":3})", R"({"items":"x","total":3})"};
  for (const char* p : payloads) {
    std::ostringstream w;
    ASSERT_TRUE(data::RenderDataFindTable()(w, *jsonv::Parse(p)));
    EXPECT_EQ(w.str(), "\n") << p;
  }
  std::ostringstream w;
  // A payload that is not an object at all is printed as its plain text.
  ASSERT_TRUE(data::RenderDataFindTable()(w, jsonv::Value("odd")));
  EXPECT_EQ(w.str(), "odd\n");
}

}  // namespace
