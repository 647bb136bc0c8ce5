// vorn workflow info against the fake platform: the project detail, the
// public library, the info table and the errors of the look-ups.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "e2e/workflow_detail_fixture.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
using wdltest::kDetail;
using wdltest::kList;
using wdltest::kPerm;
using wdltest::kSearch;

// The closing brace is left off so that a test can append either source_content or just "}". The
// bare date 2024-03-05 is read as midnight and shown eight hours later, with no leading zeros in
// month and day. The key main.n loses its workflow prefix, and its type text splits into type Int
// and default "3".
constexpr const char* kHelloJSON =
    R"({"name":"Hello","official_tag":"VORN","version":"1.0.2","created_at":"2024-3-5 08:00:00","creator":"amy",)"
    R"("tags":"demo","description":"says hello","origin":"项目内创建",)"
    R"("inputs":[{"name":"n","type":"Int","required":true,"default":"3","description":"count"}],)"
    R"("outputs":[{"name":"out","type":"File","required":true}],)"
    R"("pricing":{"billing_type":null,"price":"free","mode":"free"})";

// A Chinese character counts as two columns in the cell widths: 参数 takes four, plus one trailing
// space, which gives the five dashes above it. For a free workflow the price heading stands
// without text below it.
constexpr const char* kHelloTable =
    "工作流名称：Hello VORN\n"
    "工作流版本：1.0.2\n"
    "创建时间：2024-3-5 08:00:00\n"
    "流程创建人：amy\n"
    "标签：demo\n"
    "流程描述：says hello\n"
    "来源：项目内创建\n"
    "参数【输入】：\n"
    "+-----+-----+---------+---------+---------+\n"
    "|参数 |类型 |是否必填 |推荐取值 |参数描述 |\n"
    "+-----+-----+---------+---------+---------+\n"
    "|n    |Int  |是       |3        |count    |\n"
    "+-----+-----+---------+---------+---------+\n"
    "参数【输出】：\n"
    "+-----+-----+---------+\n"
    "|参数 |类型 |是否必填 |\n"
    "+-----+-----+---------+\n"
    "|out  |File |是       |\n"
    "+-----+-----+---------+\n"
    "流程价格：\n"
    "脚本信息：\n"
    "workflow main {}\n";

class WorkflowInfo : public wdltest::WorkflowDetail {
 protected:
  // The query values of the one detail request.
  std::map<std::string, std::vector<std::string>> DetailQuery() const {
    // Holds only while the log has exactly one detail request, so a test calls this before a
    // further run sends another. The check is an EXPECT because a fatal assertion cannot be used
    // in a function that returns a value.
    auto reqs = fp.Requests(kDetail);
    EXPECT_EQ(reqs.size(), 1u);
    return reqs.empty() ? std::map<std::string, std::vector<std::string>>{} : reqs[0].query;
  }
};

// ---------------------------------------------------------------- the project

TEST_F(WorkflowInfo, ProjectDetailForTheOwner) {
  Perm(true);
  Detail("Hello", wdltest::kHelloDetail);
  auto r = env.Run({"workflow", "info", "-n", "Hello", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Json(r).get("message")->as_string(), "success");
  EXPECT_EQ(Data(r), std::string(kHelloJSON) + R"(,"source_content":"workflow main {}"})");
  // The full list of requests shows the order, permission before detail, and that a workflow found
  // in the project causes no library search.
  EXPECT_THAT(Sent(), ElementsAre(std::string("GET ") + kPerm, std::string("GET ") + kDetail));
  // Comparing the whole map also proves that no version is sent when -v is not given.
  EXPECT_EQ(DetailQuery(), (std::map<std::string, std::vector<std::string>>{{"project", {"P1"}},
                                                                           {"workflow_name", {"Hello"}}}));
  EXPECT_EQ(fp.Requests()[1].Header("X-Domain-Code"), "P1");

  // The detail subcommand gives the info table. The script section appears because the current
  // user amy is also the creator.
  auto table = env.Run({"workflow", "detail", "-n", "Hello"});
  ASSERT_EQ(table.exit_code, 0) << table.err;
  EXPECT_EQ(table.out, kHelloTable);
}

TEST_F(WorkflowInfo, SourceHiddenFromAnotherUserAndVersionSent) {
  // Rewrites the configuration that SetUp wrote, so the current user is no longer the creator amy.
  Config("bob");
  Perm(true);
  Detail("Hello", wdltest::kHelloDetail);
  auto r = env.Run({"workflow", "info", "-v", "1.0.2", "-n", "Hello", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Closing the object right after pricing shows that source_content is left out entirely, not
  // sent as null or empty.
  EXPECT_EQ(Data(r), std::string(kHelloJSON) + "}");
  EXPECT_EQ(DetailQuery().at("version"), std::vector<std::string>{"1.0.2"});

  // Runs after the query check because it adds a second detail request, which DetailQuery would
  // reject.
  auto table = env.Run({"workflow", "info", "-n", "Hello"});
  EXPECT_THAT(table.out, Not(HasSubstr("脚本信息")));
}

// The table's optional lines and both price paragraphs.
TEST_F(WorkflowInfo, TableLinesAndPriceParagraphs) {
  Perm(true);
  // Covers a numeric version, a creation time that cannot be parsed and is printed unchanged, and
  // an update time that is shifted by eight hours and loses its fraction: 01:02:03.5 becomes
  // 09:02:03.
  Detail("Fixed", R"({"code":0,"data":{"name":"Fixed","version":2,"create_ts":"bad date","update_at":"2024-03-05 01:02:03.5",
    "user_name":"amy","workflow_tag":"","billing_type":40102,"id":"w1","toolbox_id_list":["t"],
    "images":["https://docs.example/x"]}})");
  Detail("Sub", R"({"code":0,"data":{"name":"Sub","id":"w2","billing_type":40101,"user_name":"amy"}})");
  Get("/api/billing/vornSpecification/listRecord", {}, R"({"code":0,"data":[{"price":"12.50"}]})");
  // The first rule starts at 5, so the table gains a row for runs 1 - 4 at the full 100.0. A
  // discount of 9 means nine tenths, hence 90.0, and 8.5 gives 85.0. The rule without an end is
  // printed as open upwards, from 11.
  Get("/api/billing/vornDiscount/listRecord", {},
      R"({"code":0,"data":[{"price":"100","rules":[{"start":5,"end":10,"discount":9},{"start":11,"discount":8.5}]}]})");

  auto fixed = env.Run({"workflow", "info", "-n", "Fixed"});
  ASSERT_EQ(fixed.exit_code, 0) << fixed.err;
  EXPECT_EQ(fixed.out,
            "工作流名称：Fixed\n"
            "工作流版本：2\n"
            "创建时间：bad date\n"
            "更新时间：2024-3-5 09:02:03\n"
            "流程创建人：amy\n"
            "标签：\n"
            "流程描述：\n"
            "来源：项目内创建\n"
            "费用说明：\n"
            "此工作流需付费使用，每个任务按单价一口价收费，若任务失败将不收取任务费用，运行任务所需费用将从您所在的计费组扣除。"
            "具体信息可参考《计费说明文档》。\n"
            "工作流使用的次数与对应的折扣、费用信息参考下述表格\n"
            "+---------+---------+-----+\n"
            "|运行次数 |折扣优惠 |单价 |\n"
            "+---------+---------+-----+\n"
            "|-        |-        |12.5 |\n"
            "+---------+---------+-----+\n"
            "相关链接：https://docs.example/x\n");

  auto sub = env.Run({"workflow", "info", "-n", "Sub"});
  ASSERT_EQ(sub.exit_code, 0) << sub.err;
  // The detail has no version member, and the table prints that as <nil>.
  EXPECT_THAT(sub.out, HasSubstr("工作流版本：<nil>\n"));
  EXPECT_THAT(sub.out,
              HasSubstr("费用说明：\n此工作流需订阅使用，订阅工作流运行一次的任务费用由订阅费用与任务运行的资源消耗费用组成。"));
  EXPECT_THAT(sub.out, HasSubstr("|1 - 4    |-        |100.0 |\n"
                                 "|5 - 10   |9折      |90.0  |\n"
                                 "|≥ 11    |8.5折    |85.0  |\n"));
  EXPECT_THAT(sub.out, Not(HasSubstr("流程价格")));
  EXPECT_THAT(sub.out, Not(HasSubstr("相关链接")));
}

// ---------------------------------------------------------------- the public library

TEST_F(WorkflowInfo, PublicWorkflow) {
  // The exact match comes second on purpose: taking the first record would ask for the oid
  // "other", for which no detail is served.
  Search("Hello", R"([{"name":"Hello World","oid":"other"},{"name":"Hello","oid":"oid1"}])");
  // A string "1" in isSto earns the official tag just as the number 1 does in Public. Of the tags
  // only x and y survive, since the empty name and the entry that is no object are dropped. An
  // empty inputs object comes out as null, and createTime is shown without the shift applied to
  // project times.
  PublicDetail("oid1", R"({"code":0,"isSto":"1","data":{
    "item":{"appName":"Hello","versionNumbers":"2.0","createTime":"2024-03-05 10:00:00","createByName":"lib",
            "tagList":[{"name":"x"},{"name":""},"bad",{"name":"y"}],"srcProjectId":"LIBP","originalPrice":"12.50",
            "oid":"oid1"},
    "raw":{"id":"r1","description":"public hello","inputs":{},"outputs":{"main.o":"File"},"billing_type":40102,
           "is_public_wdl":"yes","source_content":"wdl src","images":["https://docs.example/p"]}}})");
  Get(wdltest::kPageImage, {}, R"({"code":0,"data":{"records":[{}]}})");

  auto r = env.Run({"workflow", "info", "-p", "-n", "Hello", "-v", "2.0", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Data(r),
            R"({"name":"Hello","official_tag":"VORN","version":"2.0","created_at":"2024-03-05 10:00:00","creator":"lib",)"
            R"("tags":["x","y"],"description":"public hello","origin":"LIBP","inputs":null,)"
            R"("outputs":[{"name":"o","type":"File","required":true}],)"
            R"("pricing":{"billing_type":40102,"price":"12.5","mode":"fixed"},)"
            R"("related_links":"https://docs.example/p","source_content":"wdl src"})");
  // -p never asks the project.
  EXPECT_EQ(fp.Count("GET", kPerm), 0u);
  auto search = fp.Requests(kSearch);
  ASSERT_EQ(search.size(), 1u);
  // The raw query pins the complete set of parameters, so an added or dropped one fails here.
  EXPECT_EQ(search[0].raw_query, "exc=true&in=name&kw=Hello&limit=10&page=1&types=workflow");
  auto detail = fp.Requests("/api/publib/vornApp/workflow/detail/oid1/");
  ASSERT_EQ(detail.size(), 1u);
  // ver comes from -v; the project is sent even for a library workflow.
  EXPECT_EQ(detail[0].raw_query, "projectId=P1&ver=2.0");

  auto table = env.Run({"workflow", "info", "-p", "-n", "Hello"});
  EXPECT_THAT(table.out, HasSubstr("标签：x,y\n"));
  EXPECT_THAT(table.out, HasSubstr("相关链接：https://docs.example/p\n脚本信息：\nwdl src\n"));
}

TEST_F(WorkflowInfo, PublicWorkflowWithoutTagsOrOfficialMark) {
  // An id from the server stays one path segment.
  Search("Hello", R"([{"name":"Hello","oid":"o/../x"}])");
  // The empty tagList comes out as null, not as an empty list, and a missing versionNumbers as
  // null in JSON and <nil> in the table.
  PublicDetail("o/../x", R"({"code":0,"isSto":0,"data":{"item":{"appName":"Hello","tagList":[]},"raw":{"id":"r"}}})");
  Get(wdltest::kPageImage, {}, R"({"code":0,"data":{"records":[]}})");
  auto r = env.Run({"workflow", "info", "-p", "-n", "Hello", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Data(r), R"({"name":"Hello","official_tag":"","version":null,"created_at":"","creator":"","tags":null,)"
                     R"("description":"","origin":"","inputs":null,"outputs":null,)"
                     R"("pricing":{"billing_type":null,"price":"free","mode":"free"}})");
  // The search is request 0, so the detail is request 1. Its slashes are sent as %2F, which keeps
  // "o/../x" from turning into a walk up the path.
  EXPECT_EQ(fp.Requests()[1].target, "/api/publib/vornApp/workflow/detail/o%2F..%2Fx/?projectId=P1");
  auto table = env.Run({"workflow", "info", "-p", "-n", "Hello"});
  EXPECT_THAT(table.out, StartsWith("工作流名称：Hello\n工作流版本：<nil>\n"));
  EXPECT_THAT(table.out, HasSubstr("\n标签：\n"));
}

// ---------------------------------------------------------------- not found

TEST_F(WorkflowInfo, WithoutDetailPermissionTheLibraryAnswers) {
  // A refused permission is no error here: the command skips the project detail and goes on to the
  // library.
  Perm(false);
  Public("Hello", "oid1");
  auto r = env.Run({"workflow", "info", "-n", "Hello", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(Data(r), StartsWith(R"({"name":"Hello","official_tag":"VORN",)"));
  EXPECT_EQ(fp.Count("GET", kDetail), 0u);
}

TEST_F(WorkflowInfo, FoundNowhere) {
  struct Case {
    const char* scene;
    std::vector<std::string> args;
    const char* want;
  } cases[] = {
      {"neither place", {"-n", "Hello"}, "Error: Public library workflow detail query failed: 未找到工作流: Hello\n"},
      {"a version of blanks is sent but analyses nothing", {"-n", "Hello", "-v", "  "},
       "Error: Public library workflow detail query failed: 未找到工作流: Hello\n"},
      {"-p never asks the project", {"-n", "Hello", "-p"},
       "Error: Public library workflow detail query failed: 未找到公共库工作流: Hello\n"},
  };
  for (const auto& c : cases) {
    // Clears the rules and the log, so the counts below belong to one row.
    fp.Reset();
    // Reads the flag from the last argument, so a row that uses -p has to end with it.
    const bool is_public = c.args.back() == "-p";
    // The fixture expects every rule to be used, so the permission rule is added only for the rows
    // that ask for it.
    if (!is_public) Perm(false);
    // The search finds only another workflow whose name holds the word.
    Search("Hello", R"([{"name":"Hello World","oid":"o2"}])");
    std::vector<std::string> args = {"workflow", "info"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = env.Run(args);
    EXPECT_EQ(r.exit_code, 1) << c.scene;
    // The wording differs by route: with -p the message names the public library workflow,
    // otherwise just the workflow.
    EXPECT_THAT(r.err, StartsWith(c.want)) << c.scene;
    EXPECT_THAT(r.err, HasSubstr("business_code: 30104\n")) << c.scene;
    EXPECT_EQ(fp.Count("GET", kPerm), is_public ? 0u : 1u) << c.scene;
  }
}

TEST_F(WorkflowInfo, NameRules) {
  auto empty = env.Run({"workflow", "info", "-n", ""});
  EXPECT_EQ(empty.exit_code, 2);
  EXPECT_THAT(empty.err, StartsWith("Error: Missing -n/--name parameter\nbusiness_code: 30105\n"));
  EXPECT_TRUE(fp.Requests().empty());

  // A blank name is looked up as it is.
  Perm(true);
  // The rule is tied to a name of two blanks, so a trimmed name would not be answered.
  Detail("  ", R"({"code":0,"data":{"name":"Blank"}})");
  auto blank = env.Run({"workflow", "info", "-n", "  ", "--output", "json"});
  EXPECT_EQ(blank.exit_code, 0) << blank.err;
  EXPECT_EQ(DetailQuery().at("workflow_name"), std::vector<std::string>{"  "});
}

// ---------------------------------------------------------------- a version nobody has

TEST_F(WorkflowInfo, MissingVersion) {
  const std::string missing =
      R"({"error":"未找到工作流版本: Hello v9.9","hint":"请使用 vorn workflow ls 或 wdl info 查看可用版本"})";
  // The rows follow the decision after the project gives no usable detail. A 200 with an empty
  // body already means a missing version. After a 500 the project list is asked for the name: a
  // count of 1 still gives the missing version, under code 30104, while 0 leads to the advice to
  // list the workflows first.
  struct Case {
    const char* scene;
    int detail_status;  // an empty body with 200
    long long listed;   // the project list's count by name; -1: not asked
    int code;
    std::string data;
  } cases[] = {
      {"the project reports the missing version", 200, -1, 30101, missing},
      {"a failed detail, but the name is listed", 500, 1, 30104, missing},
      {"a failed detail and an unknown name", 500, 0, 30101, R"({"error":"请先使用 vorn workflow ls 查询"})"},
  };
  for (const auto& c : cases) {
    fp.Reset();
    Perm(true);
    Detail("Hello", "{}", c.detail_status);
    Search("Hello", "[]");
    // A listed value of -1 adds no rule, because that row ends without asking the list.
    if (c.listed >= 0) {
      Get(kList, {{"name", "Hello"}, {"page_size", "1"}},
          R"({"count":)" + std::to_string(c.listed) + R"(,"workflow_list":[]})");
    }
    // This second search, with limit 1 instead of 10, takes place only when the list does not know
    // the name either.
    if (c.listed == 0) Get(kSearch, {{"kw", "Hello"}, {"limit", "1"}}, R"({"code":0,"data":{"total":0,"records":[]}})");
    auto r = env.Run({"workflow", "info", "-n", "Hello", "-v", "9.9", "--output", "json"});
    EXPECT_EQ(r.exit_code, 1) << c.scene;
    EXPECT_THAT(ErrorText(r), HasSubstr("\"business_code\":" + std::to_string(c.code))) << c.scene;
    EXPECT_EQ(Data(r), c.data) << c.scene;
  }
}

// ---------------------------------------------------------------- --json input

TEST_F(WorkflowInfo, JsonInput) {
  Perm(true);
  Detail("X", R"({"code":0,"data":{"name":"X"}})");
  Detail("Y", R"({"code":0,"data":{"name":"Y"}})");
  // Row one shows that the string "true" does not switch to the library and that the number 1.5 is
  // not taken as a version. Row two shows that -n wins over the JSON name while the JSON version
  // is still used. Row three shows that an explicit --public=false beats the JSON true.
  struct Case {
    std::vector<std::string> args;
    const char* looked_up;
    bool version_sent;
  } cases[] = {
      {{"--json", R"({"name":"Y","public":"true","version":1.5})"}, "Y", false},
      {{"-n", "X", "--json", R"({"name":"Y","version":"3"})"}, "X", true},
      {{"--public=false", "--json", R"({"name":"Y","public":true})"}, "Y", false},
  };
  for (const auto& c : cases) {
    const size_t before = fp.Requests().size();
    std::vector<std::string> args = {"workflow", "info", "--output", "json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = env.Run(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto reqs = fp.Requests();
    // The log grows across the rows, so the count is relative. The two new requests are the
    // permission and the detail, which puts the detail last.
    ASSERT_EQ(reqs.size(), before + 2) << c.args.back();
    EXPECT_EQ(reqs.back().query.at("workflow_name"), std::vector<std::string>{c.looked_up});
    EXPECT_EQ(reqs.back().query.count("version"), c.version_sent ? 1u : 0u) << c.args.back();
  }

  auto bad = env.Run({"workflow", "info", "--json", "{not json"});
  // Broken JSON has its own exit code here, 7, unlike the 2 for a missing name.
  EXPECT_EQ(bad.exit_code, 7);
  EXPECT_THAT(bad.err, HasSubstr("business_code: 2\n"));
  EXPECT_THAT(bad.err, HasSubstr("JSON 入参解析失败"));
}

TEST_F(WorkflowInfo, NeedsAProjectButNotForItsSchema) {
  // An empty project leaves the current_project line out of the configuration.
  Config("amy", "");
  auto none = env.Run({"workflow", "info", "-n", "Hello"});
  EXPECT_EQ(none.exit_code, 2);
  EXPECT_THAT(none.err, StartsWith("Error: No project selected\nbusiness_code: 41102\n"));
  auto schema = env.Run({"workflow", "info", "--schema"});
  EXPECT_EQ(schema.exit_code, 0);
  EXPECT_THAT(schema.out, HasSubstr(R"("command": "workflow info")"));
  auto extra = env.Run({"workflow", "info", "x"});
  EXPECT_EQ(extra.exit_code, 1);
  // The missing project, the schema and the surplus argument are all settled without contacting
  // the platform.
  EXPECT_TRUE(fp.Requests().empty());
}

}  // namespace
