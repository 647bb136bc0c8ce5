// Answers within the client's bounds that used to take gigabytes once
// decoded: the billing groups, the dictionary lists of the project
// catalogue, and the three answers of project ls. Each command ends with
// its listing or a clear error under its own code, within the memory
// budget of e2e/memory_budget.h.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/memory_budget.h"
#include "jsonv/json.h"
#include "jsonv/members.h"

namespace {

using ::testing::HasSubstr;

const char* const kTooManyRecords = "too many records: more than 50000 in one page";
const char* const kTooManyRows = "too many rows: more than 50000 in one listing";

constexpr const char* kBillingGroups = "/api/billing/vornBilling/listByUser";
constexpr const char* kDict = "/api/system/vornDict/misc/listByParentCode";
constexpr const char* kTools = "/api/project/vornProject/listResearchDirectionTools";
constexpr const char* kProjects = "/api/project/vornProject/userPageProjects";
constexpr const char* kStats = "/api/task/vornTask/getProjectTaskStatistics";
constexpr const char* kProjectBilling = "/api/billing/vornBillingProject/listRecord_body";
constexpr const char* kSaveProject = "/api/project/vornProject/saveProject";
constexpr const char* kProjectDetail = "/api/project/vornProject/getDetailByCode";

// The items made by `item(i)` for i below n, comma-separated, between `head` and `tail`.
template <class Item>
std::string List(const std::string& head, size_t n, Item item, const std::string& tail) {
  std::string s = head;
  for (size_t i = 0; i < n; ++i) {
    if (i) s += ',';
    s += item(i);
  }
  return s + tail;
}
std::string Empties(size_t n) {
  return List(R"({"code":0,"msg":"","data":[)", n, [](size_t) { return "{}"; }, "]}");
}

struct Served {
  const char* method;
  const char* path;
  std::string answer;
};

class AnswerMemory : public testsupport::MemoryBudget {
 protected:
  // Runs vorn against the answers (the rules before them dropped); the run,
  // its peak checked.
  testsupport::RunResult Run(const std::vector<std::string>& args, std::vector<Served> answers) {
    fp.Reset();
    for (Served& s : answers) fp.On(s.method, s.path, fake::Answer::Json(std::move(s.answer)));
    return RunWithinBudget(args);
  }
};

// The billing groups are at most a page's worth, refused while the list is
// read, in billing ls and in project create's look-up alike (a million empty
// groups took 1.7 GiB).
TEST_F(AnswerMemory, BillingGroupsAtTheBoundAndPastIt) {
  auto at = Run({"billing", "ls", "--output", "ndjson"}, {{"GET", kBillingGroups, Empties(jsonv::kMaxPageRecords)}});
  EXPECT_EQ(at.exit_code, 0) << at.err.substr(0, 300);
  EXPECT_EQ(testsupport::OutputLines(at.out).size(), jsonv::kMaxPageRecords + 1);

  struct Case {
    std::vector<std::string> args;
    size_t groups;
  } cases[] = {
      {{"billing", "ls"}, jsonv::kMaxPageRecords + 1},
      {{"billing", "ls"}, 1000000},
      {{"billing", "ls"}, 4194000},
      {{"project", "create", "--name", "demo", "--billing-group", "g"}, 4194000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + ", " + std::to_string(c.groups) + " groups");
    auto r = Run(c.args, {{"GET", kBillingGroups, Empties(c.groups)}});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_THAT(r.err, HasSubstr(std::string("unmarshal billing groups: ") + kTooManyRecords)) << r.err.substr(0, 300);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(fp.Requests(kSaveProject).size(), 0u);
  }
}

// A 12.6 MB dictionary of empty entries, one entry whose value holds six
// million items, and a tools answer of four million tools: each refused
// with the catalogue's own decoding error (they took 0.7 to 3.7 GiB). Two
// lists of tools within a page each are refused as the rows they make.
TEST_F(AnswerMemory, CatalogueListsPastTheirBounds) {
  const std::string empties = Empties(4194000);
  std::string items = R"({"code":0,"data":[{"name":"Omics","enabled":true,"value":")";
  for (int i = 0; i < 6000000; ++i) items += "a|";
  items += R"("}]})";
  const std::string one_code = R"({"code":0,"data":[{"code":"c","name":"n","enabled":true}]})";
  const std::string tools = List(R"({"code":0,"data":{"c":{"workflowTools":{"list":[)", 4194000,
                                 [](size_t) { return "{}"; }, "]}}}}");
  const std::string two_codes = R"({"code":0,"data":[{"code":"c","name":"n","enabled":true},)"
                                R"({"code":"d","name":"m","enabled":true}]})";
  const std::string two_lists =
      List(R"({"code":0,"data":{"c":{"workflowTools":{"list":[)", 25000, [](size_t) { return "{}"; }, "]}},") +
      List(R"("d":{"workflowTools":{"list":[)", 25001, [](size_t) { return "{}"; }, "]}}}}");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<Served> answers;
    const char* want;
    const char* why;
  } cases[] = {
      {"tags, empty entries", {"project", "tags"}, {{"GET", kDict, empties}}, "unmarshal dict: ", kTooManyRecords},
      {"omics, empty entries", {"project", "omics"}, {{"GET", kDict, empties}}, "unmarshal dict: ", kTooManyRecords},
      {"omics_tools, empty entries", {"project", "omics_tools"}, {{"GET", kDict, empties}}, "unmarshal dict: ",
       kTooManyRecords},
      {"tags, six million items", {"project", "tags"}, {{"GET", kDict, items}}, "unmarshal dict: ", kTooManyRows},
      {"omics_tools, four million tools",
       {"project", "omics_tools"},
       {{"GET", kDict, one_code}, {"GET", kTools, tools}},
       "unmarshal omics tools: ",
       kTooManyRecords},
      {"omics_tools, 25,000 and 25,001 tools under two codes",
       {"project", "omics_tools"},
       {{"GET", kDict, two_codes}, {"GET", kTools, two_lists}},
       "unmarshal omics tools: ",
       kTooManyRows},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = Run(c.args, c.answers);
    EXPECT_EQ(r.exit_code, 7);
    EXPECT_THAT(r.err, HasSubstr(std::string(c.want) + c.why)) << r.err.substr(0, 300);
    EXPECT_EQ(r.out, "");
  }
}

// project create checks its tag and omics against dictionaries whose one
// entry holds six million distinct items (54 MB each, within the answer
// bounds): only the values asked for are kept, and the project is created.
TEST_F(AnswerMemory, ProjectCreateChecksDictionariesOfMillionsOfItems) {
  std::string tags = R"({"code":0,"data":[{"name":"Big","enabled":true,"value":")";
  std::string omics = R"({"code":0,"data":[{"code":"omics_tech:Big","name":"Big","enabled":true,"value":")";
  for (int i = 0; i < 6000000; ++i) {
    const std::string n = std::to_string(i);
    tags += "t" + n + "|";
    omics += "o" + n + "|";
  }
  tags += R"("}]})";
  omics += R"("}]})";
  fp.Reset();
  fp.On("GET", kBillingGroups, fake::Answer::Json(R"({"code":0,"data":[{"name":"g","code":"BG1"}]})"));
  fp.AddRule(fake::Rule{"GET", kDict, {{"parentCode", "public_libaray_tag"}}, {fake::Answer::Json(std::move(tags))}});
  fp.AddRule(fake::Rule{"GET", kDict, {{"parentCode", "omics_tech"}}, {fake::Answer::Json(std::move(omics))}});
  fp.On("POST", kSaveProject, fake::Answer::Json(R"({"code":0,"data":"P9"})"));
  fp.On("GET", kProjectDetail, fake::Answer::Json(R"({"code":0,"data":{"code":"P9","name":"demo"}})"));
  auto r = RunWithinBudget({"project", "create", "--name", "demo", "--billing-group", "g", "-t", "Big:t5999999", "-t",
                            "t0", "--omics", "O5999999", "--output", "json"});
  EXPECT_EQ(r.exit_code, 0) << r.err.substr(0, 300);
  ASSERT_EQ(fp.Requests(kSaveProject).size(), 1u);
  EXPECT_THAT(fp.Requests(kSaveProject)[0].body,
              HasSubstr(R"("tags":["t5999999","t0"],"researchDirections":["omics_tech:Big"])"));
}

// project ls's three answers at once: a page of 50,000 projects, the failed
// task counts of a million projects and 4,194,000 billing entries (723 MiB
// before the page and the entries were read one by one and only the
// projects asked about kept).
TEST_F(AnswerMemory, ProjectListWithItsThreeAnswersLarge) {
  auto page = List(R"({"code":0,"msg":"","data":{"total":50000,"records":[)", 50000,
                   [](size_t i) {
                     return R"({"code":"P)" + std::to_string(i) + R"(","name":"n)" + std::to_string(i) +
                            R"(","zone":"bj","createTime":"2024-01-01 00:00:00"})";
                   },
                   "]}}");
  auto stats = List(R"({"code":0,"msg":"","data":{)", 2000000,
                    [](size_t i) { return R"("P)" + std::to_string(i) + R"(":{"error":"1"})"; }, "}}");
  auto r = Run({"project", "ls", "--output", "json"}, {{"GET", kProjects, std::move(page)},
                                                       {"POST", kStats, std::move(stats)},
                                                       {"POST", kProjectBilling, Empties(4194000)}});
  ASSERT_EQ(r.exit_code, 0) << r.err.substr(0, 300);
  auto envelope = jsonv::Parse(r.out);
  ASSERT_TRUE(envelope.has_value());
  const jsonv::Value* projects = envelope->get("data")->get("projects");
  ASSERT_EQ(projects->as_array().size(), 50000u);
  EXPECT_EQ(jsonv::Write(*projects->as_array()[49999].get("failed_task_count")), "1");
}

}  // namespace
