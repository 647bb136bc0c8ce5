/*
 * Runs the project tags, omics and omics_tools commands against a fake platform and pins their
 * JSON, table and ndjson output, the requests they send and the way they fail. Each session is
 * configured and given its answers before the first run, since the command reads both. All three
 * commands start from a dictionary answer; omics_tools then sends the codes it found there to a
 * second call and joins the tools to the dictionary's rows. The expected texts are compared whole
 * in most places, so a change of order, spacing or member names shows up here.
 */
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "project_fixture.h"

namespace {

using projecttest::Data;
using projecttest::Ok;
using testing::HasSubstr;

constexpr const char* kDict = "/api/system/vornDict/misc/listByParentCode";
constexpr const char* kTools = "/api/project/vornProject/listResearchDirectionTools";

// Bound to one parentCode, so a test that uses this rule also checks which dictionary the command
// asks for.
fake::Rule DictFor(const std::string& parent, fake::Answer a) {
  return fake::Rule{"GET", kDict, {{"parentCode", parent}}, {std::move(a)}};
}

// Rows follow the tag names, not "sort": Alpha has 9 and Omics 1, yet Alpha comes first. The value
// "c| b||a " splits at "|" into "c", " b", "" and "a "; trimmed, without the blank piece and
// sorted, it gives a, b, c. The disabled entry and the one with an empty value give no row.
constexpr const char* kTagDict = R"([
    {"code":"t2","name":"Omics","value":"c| b||a ","sort":1,"enabled":true},
    {"code":"t1","name":"Alpha","value":"z","sort":9,"enabled":true},
    {"code":"t3","name":"Off","value":"x","sort":0,"enabled":false},
    {"code":"t4","name":"Empty","value":"","sort":0,"enabled":true}])";

// Here "sort" does decide: the two entries with 1 come before the one with 2. Z stands before A in
// the answer but after it in the output, so a tie is not left in answer order. Blank pieces are
// kept, unlike for tags: "A| |B" becomes "A, , B", and an empty value still makes a row.
constexpr const char* kOmicsDict = R"([
    {"code":"omics_tech:B","name":"b","value":"A| |B","sort":2,"enabled":true},
    {"code":"omics_tech:Z","name":"z","value":"","sort":1,"enabled":true},
    {"code":"omics_tech:A","name":"a","value":"x","sort":1,"enabled":true}])";

// A final newline adds no empty element, so the line counts below are counts of output lines, the
// closing "end" line included.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  for (std::string line; std::getline(ss, line);) out.push_back(line);
  return out;
}

TEST(ProjectTags, SortedRowsAndRequest) {
  projecttest::Session s;
  s.Config();
  s.fp.AddRule(DictFor("public_libaray_tag", fake::Answer::Json(Ok(kTagDict))));
  auto r = s.Run({"project", "tags", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(jsonv::Write(Data(r.out)),
            R"([{"primary_tag":"Alpha","secondary_tag":"z"},{"primary_tag":"Omics","secondary_tag":"a"},)"
            R"({"primary_tag":"Omics","secondary_tag":"b"},{"primary_tag":"Omics","secondary_tag":"c"}])");
  // Taken before the table and ndjson runs, so the count of one covers the JSON run alone.
  auto reqs = s.fp.Requests(kDict);
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(projecttest::Q(reqs[0], "tags"), "project");

  auto table = s.Run({"project", "tags"});
  ASSERT_EQ(table.exit_code, 0) << table.out << table.err;
  EXPECT_EQ(table.out,
            "+------------+--------------+\n"
            "|PRIMARY TAG |SECONDARY TAG |\n"
            "+------------+--------------+\n"
            "|Alpha       |z             |\n"
            "|Omics       |a             |\n"
            "|Omics       |b             |\n"
            "|Omics       |c             |\n"
            "+------------+--------------+\n");
  auto nd = Lines(s.Run({"project", "tags", "--output", "ndjson"}).out);
  ASSERT_EQ(nd.size(), 2u);  // the whole list as one payload line
  EXPECT_EQ(nd[1], R"({"status":"end","summary":{"failed":0,"success":1,"total":1}})");
}

TEST(ProjectOmics, DictionaryOrderRuledRowsAndRecords) {
  projecttest::Session s;
  s.Config();
  s.fp.AddRule(DictFor("omics_tech", fake::Answer::Json(Ok(kOmicsDict))));
  auto r = s.Run({"project", "omics", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(jsonv::Write(Data(r.out)),
            R"([{"code":"omics_tech:A","name":"a","omics":"x"},{"code":"omics_tech:Z","name":"z","omics":""},)"
            R"({"code":"omics_tech:B","name":"b","omics":"A, , B"}])");
  EXPECT_EQ(projecttest::Q(s.fp.Requests(kDict)[0], "tags"), "workflow");

  auto table = s.Run({"project", "omics"});
  ASSERT_EQ(table.exit_code, 0);
  EXPECT_EQ(table.out,
            "+-------------+-----+-------+\n"
            "|CODE         |NAME |OMICS  |\n"
            "+-------------+-----+-------+\n"
            "|omics_tech:A |a    |x      |\n"
            "+-------------+-----+-------+\n"
            "|omics_tech:Z |z    |       |\n"
            "+-------------+-----+-------+\n"
            "|omics_tech:B |b    |A, , B |\n"
            "+-------------+-----+-------+\n");
  // Each row is a record of its own here: three records and the end line make four, and the
  // summary counts 3, where tags counts its whole list as 1.
  auto nd = Lines(s.Run({"project", "omics", "--output", "ndjson"}).out);
  ASSERT_EQ(nd.size(), 4u);
  EXPECT_THAT(nd[0], HasSubstr(R"("data":{"code":"omics_tech:A","name":"a","omics":"x"})"));
  EXPECT_EQ(nd[3], R"({"status":"end","summary":{"failed":0,"success":3,"total":3}})");
}

TEST(ProjectOmicsTools, ToolRowsAndRecords) {
  projecttest::Session s;
  s.Config();
  s.fp.AddRule(DictFor("omics_tech", fake::Answer::Json(Ok(kOmicsDict))));
  // The answer's own "count" is 1 while its list holds three tools; the expected tool_count of 3
  // is the length of the list. The codes Z and B are absent from the answer and must still appear,
  // with 0 and an empty list.
  s.fp.On("GET", kTools, fake::Answer::Json(Ok(R"({
      "omics_tech:A":{"count":1,"workflowTools":{"count":1,"list":[
          {"name":"bwa","intro":"align\r\nreads"},{"name":"gatk","intro":"call"},{"name":"igv","intro":""}]}}})")));
  auto r = s.Run({"project", "omics_tools", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(jsonv::Write(Data(r.out)),
            R"([{"code":"omics_tech:A","tool_count":3,"tools":[{"name":"bwa","description":"align\r\nreads"},)"
            R"({"name":"gatk","description":"call"},{"name":"igv","description":""}]},)"
            R"({"code":"omics_tech:Z","tool_count":0,"tools":[]},{"code":"omics_tech:B","tool_count":0,"tools":[]}])");
  auto tools = s.fp.Requests(kTools);
  ASSERT_EQ(tools.size(), 1u);
  // The codes go out in one request, joined by commas in the sorted order of the rows, not in the
  // order of the dictionary answer.
  EXPECT_EQ(projecttest::Q(tools[0], "researchDirections"), "omics_tech:A,omics_tech:Z,omics_tech:B");
  EXPECT_EQ(tools[0].Header("X-Domain-Code"), "P1");

  auto table = s.Run({"project", "omics_tools"});
  ASSERT_EQ(table.exit_code, 0);
  // Code and count stand only on the first line of a group, and a code without tools keeps one
  // line. The carriage return and the newline in "align\r\nreads" each become a space, which keeps
  // the row on one line; JSON keeps them as they are.
  EXPECT_EQ(table.out,
            "+-------------+-----------+----------+-----------------+\n"
            "|CODE         |TOOL COUNT |TOOL NAME |TOOL DESCRIPTION |\n"
            "+-------------+-----------+----------+-----------------+\n"
            "|omics_tech:A |3          |bwa       |align  reads     |\n"
            "+-------------+-----------+----------+-----------------+\n"
            "|             |           |gatk      |call             |\n"
            "+-------------+-----------+----------+-----------------+\n"
            "|             |           |igv       |                 |\n"
            "+-------------+-----------+----------+-----------------+\n"
            "|omics_tech:Z |0          |          |                 |\n"
            "+-------------+-----------+----------+-----------------+\n"
            "|omics_tech:B |0          |          |                 |\n"
            "+-------------+-----------+----------+-----------------+\n");
  auto nd = Lines(s.Run({"project", "omics_tools", "--output", "ndjson"}).out);
  ASSERT_EQ(nd.size(), 4u);
  // Members of a tool come in another order than in the JSON form, description before name, so the
  // two expected texts cannot be shared.
  EXPECT_THAT(nd[0], HasSubstr(R"("tools":[{"description":"align\r\nreads","name":"bwa"})"));
}

// An empty result is a success with a notice in the table. In JSON the commands differ: tags gives
// null, the other two an empty array.
TEST(ProjectCatalog, EmptyDictionary) {
  struct Case {
    const char* cmd;
    const char* parent;
    const char* table;
    const char* json;
  } cases[] = {
      {"tags", "public_libaray_tag", "（无标签数据）\n", "\"data\": null,"},
      {"omics", "omics_tech", "（无组学数据）\n", "\"data\": [],"},
      {"omics_tools", "omics_tech", "（无组学数据）\n", "\"data\": [],"},
  };
  for (const auto& c : cases) {
    projecttest::Session s;
    s.Config();
    // The list is not empty as sent: its one entry is disabled, so it is the filter that leaves
    // nothing.
    s.fp.AddRule(DictFor(c.parent, fake::Answer::Json(Ok(R"([{"code":"x","name":"off","value":"v","enabled":false}])"))));
    auto table = s.Run({"project", c.cmd});
    ASSERT_EQ(table.exit_code, 0) << c.cmd << table.out << table.err;
    EXPECT_EQ(table.out, c.table) << c.cmd;
    auto json = s.Run({"project", c.cmd, "--output", "json"});
    EXPECT_THAT(json.out, HasSubstr(c.json)) << c.cmd;
    // Counted over both runs: with no codes left, omics_tools must not make its second call
    // either.
    EXPECT_EQ(s.fp.Count("GET", kTools), 0u) << c.cmd;
  }
}

// A missing code and an empty one are treated alike: both entries keep their rows, with an empty
// code and no tools, but neither gives anything to ask the tools call for.
TEST(ProjectOmicsTools, NoCodesNoToolsRequest) {
  projecttest::Session s;
  s.Config();
  s.fp.AddRule(DictFor("omics_tech", fake::Answer::Json(Ok(R"([{"name":"a","enabled":true},{"code":"","name":"b","enabled":true}])"))));
  auto r = s.Run({"project", "omics_tools", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(jsonv::Write(Data(r.out)), R"([{"code":"","tool_count":0,"tools":[]},{"code":"","tool_count":0,"tools":[]}])");
  EXPECT_EQ(s.fp.Count("GET", kTools), 0u);
}

// The tools answer matters only to the omics_tools cases; the others fail at or before the
// dictionary. Exit codes tell the kinds apart: 3 without a login, 4 for the HTTP 403, 7 for an
// unknown platform code or an answer of the wrong shape, such as a "sort" of 1.5 or an array in
// place of the tools object.
TEST(ProjectCatalog, Failures) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool logged_in;
    fake::Answer dict;
    fake::Answer tools;
    int exit_code;
    const char* want;
  } cases[] = {
      {"not logged in", {"tags"}, false, fake::Answer::Json(Ok("[]")), fake::Answer::Json(Ok("{}")), 3,
       R"("business_code": 41104)"},
      {"bad sort", {"omics"}, true, fake::Answer::Json(Ok(R"([{"sort":1.5}])")), fake::Answer::Json(Ok("{}")), 7,
       R"("error": "unmarshal dict: )"},
      {"unknown dict code", {"tags"}, true, fake::Answer::Code(12345, "x"), fake::Answer::Json(Ok("{}")), 7,
       R"("api_code": 12345)"},
      {"bad tools", {"omics_tools"}, true, fake::Answer::Json(Ok(kOmicsDict)), fake::Answer::Json(Ok("[]")), 7,
       R"("error": "unmarshal omics tools: )"},
      {"tools refused", {"omics_tools"}, true, fake::Answer::Json(Ok(kOmicsDict)), fake::Answer::Json("{}", 403), 4,
       R"("http_status": 403)"},
  };
  for (auto& c : cases) {
    projecttest::Session s;
    s.Config("", c.logged_in);
    // Set without a parentCode, unlike DictFor, so the same rule serves the tags and the omics
    // cases.
    s.fp.On("GET", kDict, c.dict);
    s.fp.On("GET", kTools, c.tools);
    std::vector<std::string> args = {"project"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--output", "json"});
    auto r = s.Run(args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr(c.want)) << c.name;
  }
}

}  // namespace
