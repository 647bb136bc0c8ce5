// vorn image ls against the fake platform: paging and filters of both
// sources, rows, every page, the export and the failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/image_fixture.h"
#include "e2e/planted_target.h"
#include "jsonv/json.h"
#include "platform/path_text.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"
#include "support/vorn_process.h"

namespace {

using imagetest::kList;
using imagetest::kPublic;
using testing::HasSubstr;
using testing::StartsWith;
using testsupport::OutputLines;


// Runs the ls command end to end and checks the requests it sends, the rows it prints and the
// files it exports. A test sets page answers on the shared fp, calls Run, then compares the logged
// queries, the JSON envelope, the text or the exported file. Private and public lists differ in
// row member, query parameters and field names, yet end up in the same row layout. Rules and log
// stay in fp from one run to the next, so a test that needs other answers for the same path calls
// fp.Reset() first.
std::string PrivatePage(long long total, const std::string& records) {
  return R"({"code":0,"data":{"total":)" + std::to_string(total) + R"(,"record":)" + records + "}}";
}
// The rows sit under records here and under record in the private page;
// WrongListMemberIsAnEmptyPage depends on that difference.
std::string PublicPage(long long total, const std::string& records) {
  return R"({"code":0,"data":{"total":)" + std::to_string(total) + R"(,"records":)" + records + "}}";
}
// `n` minimal private records i<from>...
std::string Records(int from, int n) {
  std::string s = "[";
  // Records(2001, 500) yields i2001 to i2500, so a row's name tells its place in the whole list
  // even after pages are joined.
  for (int i = from; i < from + n; ++i) {
    if (i > from) s += ",";
    s += R"({"image_name":"i)" + std::to_string(i) + R"("})";
  }
  return s + "]";
}

class ImageLs : public imagetest::ImageSession {
 protected:
  ImageLs() : ImageSession("ls") {}
};

using Query = std::map<std::string, std::vector<std::string>>;

// Page 0 becomes 1, size 0 becomes 20 and 500 is cut to 200. Both page_size and page-size work in
// --json, and a flag beats it: 50 there with --page-size 30 sends 30. The private source gets name
// and URL together, the URL lowered with its tag kept. The public one searches by one word, the
// URL without its tag if there is one, else the name.
TEST_F(ImageLs, Queries) {
  // These rules name no query, so they answer whatever is sent and the exact query is checked from
  // the log instead.
  fp.On("GET", kList, fake::Answer::Json(PrivatePage(0, "[]")));
  fp.On("GET", kPublic, fake::Answer::Json(PublicPage(0, "[]")));
  struct Case {
    std::vector<std::string> args;
    const char* path;
    Query query;
    const char* page_size;  // in the metadata
  } cases[] = {
      {{"--page", "0", "--page-size", "0"}, kList,
       {{"page", {"1"}}, {"page_size", {"20"}}, {"project_id", {"P1234"}}}, "20"},
      {{"--page-size", "500"}, kList, {{"page", {"1"}}, {"page_size", {"200"}}, {"project_id", {"P1234"}}}, "200"},
      {{"-n", "Demo", "-u", "Lib/Tools/BWA:0.7"}, kList,
       {{"page", {"1"}}, {"page_size", {"20"}}, {"project_id", {"P1234"}}, {"image_name", {"Demo"}},
        {"image_url", {"lib/tools/bwa:0.7"}}}, "20"},
      {{"--json", R"({"page_size":50})"}, kList,
       {{"page", {"1"}}, {"page_size", {"50"}}, {"project_id", {"P1234"}}}, "50"},
      {{"--json", R"({"page_size":50})", "--page-size", "30"}, kList,
       {{"page", {"1"}}, {"page_size", {"30"}}, {"project_id", {"P1234"}}}, "30"},
      {{"--json", R"({"page-size":50,"page":3})"}, kList,
       {{"page", {"3"}}, {"page_size", {"50"}}, {"project_id", {"P1234"}}}, "50"},
      {{"-p", "-u", "Lib/Tools/BWA:0.7", "-n", "demo"}, kPublic,
       {{"exc", {"true"}}, {"in", {"url"}}, {"kw", {"lib/tools/bwa"}}, {"limit", {"20"}}, {"page", {"1"}},
        {"types", {"img"}}}, "20"},
      // A registry port stays in the search word.
      {{"-p", "-u", "host:5000/lib/x"}, kPublic,
       {{"exc", {"true"}}, {"in", {"url"}}, {"kw", {"host:5000/lib/x"}}, {"limit", {"20"}}, {"page", {"1"}},
        {"types", {"img"}}}, "20"},
      {{"-p", "-n", "Demo"}, kPublic,
       {{"in", {"name"}}, {"kw", {"Demo"}}, {"limit", {"20"}}, {"page", {"1"}}, {"types", {"img"}}}, "20"},
      // public given through --json with a current project.
      {{"--json", R"({"public":true,"name":"demo"})"}, kPublic,
       {{"in", {"name"}}, {"kw", {"demo"}}, {"limit", {"20"}}, {"page", {"1"}}, {"types", {"img"}}}, "20"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--output", "json"});
    auto r = Run(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto reqs = fp.Requests();
    // The log isn't reset between cases, so the latest request is the one at the back. The labels
    // below read args[0] and args[1], so each case must hold at least two arguments.
    ASSERT_FALSE(reqs.empty());
    EXPECT_EQ(reqs.back().path, c.path) << c.args[0] << " " << c.args[1];
    // The whole map is compared, so a parameter too many fails as surely as a missing one.
    EXPECT_EQ(reqs.back().query, c.query) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(reqs.back().Header("X-Domain-Code"), "P1234");
    EXPECT_EQ(Num(Data(Json(r)), "page_size"), c.page_size) << c.args[0];
  }
}

TEST_F(ImageLs, ProjectCheck) {
  Config("");
  auto none = Run({});
  EXPECT_EQ(none.exit_code, 2);
  EXPECT_THAT(none.err, StartsWith("Error: No project selected\nbusiness_code: 41102\n"));
  // public only through --json does not lift the check.
  auto json_public = Run({"--json", R"({"public":true})"});
  EXPECT_EQ(json_public.exit_code, 2);
  EXPECT_THAT(json_public.err, HasSubstr("business_code: 41102\n"));
  EXPECT_TRUE(fp.Requests().empty());

  // The flag itself does lift the check, and with no project the request carries no X-Domain-Code
  // header at all.
  fp.On("GET", kPublic, fake::Answer::Json(PublicPage(0, "[]")));
  auto pub = Run({"-p", "-n", "Demo"});
  ASSERT_EQ(pub.exit_code, 0) << pub.err;
  EXPECT_EQ(pub.out, "（无镜像数据）\n");
  EXPECT_EQ(fp.Requests().at(0).HasHeader("X-Domain-Code"), false);
}

TEST_F(ImageLs, PrivateRows) {
  // One character over what fits: 101 letters come out as 97 plus three dots, 100 in total.
  const std::string desc(101, 'd');
  fp.On("GET", kList, fake::Answer::Json(PrivatePage(2, R"([
    {"image_name":"bwa","image_url":"reg/lib/bwa","image_tags":"  t1,t2  ","root_type":"2","username":"amy",
     "create_time":"2026-01-02 03:04:05","image_desc":")" + desc + R"(","base_image_type":"1",
     "tools":"{\"r\":[{\"name\":\"dplyr\",\"version\":\"1.1\"}],\"sh\":[{\"name\":\"a\"},{\"name\":\"b\"},{\"name\":\"c\"},{\"name\":\"d\"},{\"name\":\"e\"}]}"},
    {"image_name":"bare"}])")));
  auto r = Run({"--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const jsonv::Value envelope = Json(r);
  const jsonv::Array& recs = Data(envelope).get("records")->as_array();
  ASSERT_EQ(recs.size(), 2u);
  // Six tools are sent but five are shown: dplyr from r, then a to d from sh, with e cut off. The
  // outer spaces of the tags are trimmed.
  EXPECT_EQ(jsonv::Write(recs[0]),
            R"({"name":"bwa","url":"lib/bwa:latest","tags":"t1,t2","prog_env":"workflow","creator":"amy",)"
            R"("create_time":"2026-01-02 03:04:05","description":")" + std::string(97, 'd') +
                R"(...","build_type":"基于平台镜像","tools":"dplyr==1.1 a== b== c== d=="})");
  // Without base_image_type the row has no build_type and no tools key, rather than empty ones.
  // The missing URL still becomes :latest.
  EXPECT_EQ(jsonv::Write(recs[1]),
            R"({"name":"bare","url":":latest","tags":"","prog_env":"","creator":"","create_time":"",)"
            R"("description":""})");

  // NDJSON: one line per row with its keys in ascending order, then the end line.
  auto nd = Run({"--output", "ndjson"});
  ASSERT_EQ(nd.exit_code, 0) << nd.err;
  auto lines = OutputLines(nd.out);
  ASSERT_EQ(lines.size(), 3u);
  // Index 1 is the second record. Its keys start with create_time, whereas the JSON envelope
  // starts each row with name.
  EXPECT_THAT(lines[1], HasSubstr(R"("data":{"create_time":"","creator":"","description":"","name":"bare",)"));
  EXPECT_THAT(lines[2], HasSubstr(R"("status":"end")"));

  // The table: nine columns for every row, as one of them has a build type.
  auto t = Run({});
  ASSERT_EQ(t.exit_code, 0) << t.err;
  auto rows = OutputLines(t.out);
  EXPECT_THAT(rows[1], HasSubstr("构建方式"));
  EXPECT_THAT(rows[1], HasSubstr("工具包及版本"));
  // Nine cells take ten bars; the seven-column layout would have eight.
  EXPECT_EQ(std::count(rows[4].begin(), rows[4].end(), '|'), 10) << rows[4];
  EXPECT_EQ(rows.back(), "共 2 条，第 1/1 页");
}

// The private reader looks for record, so rows under records are ignored without an error. The
// total is still used: 45 rows at the default size of 20 make 3 pages, hence the hint at page 2.
TEST_F(ImageLs, WrongListMemberIsAnEmptyPage) {
  fp.On("GET", kList, fake::Answer::Json(R"({"code":0,"data":{"total":45,"records":[{"image_name":"x"}]}})"));
  auto r = Run({});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "（无镜像数据）\n共 45 条，第 1/3 页，使用 --page 2 查看下一页\n");
}

// The URL goes to the server and the name is applied to the answer, as a part of the name in any
// case: demo keeps Demo-x and my DEMO and drops other.
TEST_F(ImageLs, PublicRows) {
  fp.On("GET", kPublic, fake::Answer::Json(PublicPage(3, R"([
    {"name":"Demo-x","more":{"url":"lib/x"},"version":"0.7","tags":["a","",3,"b"],"progEnv":"1",
     "createdBy":"bo","resCreatedAt":"2026-01-02T03:04:05.123456Z","intro":"hi","oid":"o1"},
    {"name":"other","more":{"url":"lib/y"},"version":"1"},
    {"name":"my DEMO"}])")));
  auto r = Run({"-p", "-u", "Lib/Tools/BWA:0.7", "-n", "demo", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const jsonv::Value envelope = Json(r);
  const jsonv::Array& recs = Data(envelope).get("records")->as_array();
  ASSERT_EQ(recs.size(), 2u);
  // The version becomes the tag, lib/x:0.7. Of the tags, the empty string and the number 3 are
  // skipped. The UTC time is moved 8 hours ahead, 03:04:05 to 11:04:05, and month and day lose
  // their leading zeros.
  EXPECT_EQ(jsonv::Write(recs[0]),
            R"({"name":"Demo-x","url":"lib/x:0.7","tags":"a,b","prog_env":"jupyter","creator":"bo",)"
            R"("create_time":"2026-1-2 11:04:05","description":"hi"})");
  EXPECT_EQ(Text(recs[1], "name"), "my DEMO");
  // A public row without a URL stays empty, where a private one shows :latest.
  EXPECT_EQ(Text(recs[1], "url"), "");
  // The total is the server's count of 3, not the 2 rows left after filtering.
  EXPECT_EQ(Num(Data(envelope), "total"), "3");

  // By name alone nothing is filtered here.
  auto by_name = Run({"-p", "-n", "Demo", "--output", "json"});
  ASSERT_EQ(by_name.exit_code, 0) << by_name.err;
  EXPECT_EQ(Data(Json(by_name)).get("records")->as_array().size(), 3u);
}

TEST_F(ImageLs, AllPagesFollowTheRequestedPageSize) {
  // With --all the page size is 2000, beyond the 200 that --page-size is cut to. A total of 2500
  // then needs two requests, the second holding the remaining 500 rows.
  fp.AddRule({.method = "GET", .path = kList, .query = {{"page", "1"}, {"page_size", "2000"}},
              .answers = {fake::Answer::Json(PrivatePage(2500, Records(1, 2000)))}});
  fp.AddRule({.method = "GET", .path = kList, .query = {{"page", "2"}, {"page_size", "2000"}},
              .answers = {fake::Answer::Json(PrivatePage(2500, Records(2001, 500)))}});
  fp.ExpectEveryRuleUsed();
  auto r = Run({"-a", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(fp.Requests(kList).size(), 2u);
  const jsonv::Value envelope = Json(r);
  const jsonv::Array& recs = Data(envelope).get("records")->as_array();
  ASSERT_EQ(recs.size(), 2500u);
  // The last row being i2500 shows that the second page was added after the first.
  EXPECT_EQ(Text(recs[2499], "name"), "i2500");
  const jsonv::Value* meta = envelope.get("metadata");
  ASSERT_NE(meta, nullptr);
  // The metadata describes the starting page and the requested size, not the last page fetched.
  EXPECT_EQ(Num(*meta, "page"), "1");
  EXPECT_EQ(Num(*meta, "page_size"), "2000");
  EXPECT_EQ(Num(*meta, "total"), "2500");
}

TEST_F(ImageLs, AllPagesFromALaterPageAndComplete) {
  // --page 2 with --all: the follow-ups start at page 3.
  fp.AddRule({.method = "GET", .path = kPublic, .query = {{"page", "2"}, {"limit", "2000"}},
              .answers = {fake::Answer::Json(PublicPage(4500, R"([{"name":"a"}])"))}});
  fp.AddRule({.method = "GET", .path = kPublic, .query = {{"page", "3"}, {"limit", "2000"}},
              .answers = {fake::Answer::Json(PublicPage(4500, R"([{"name":"b"}])"))}});
  fp.ExpectEveryRuleUsed();
  auto r = Run({"-p", "-a", "--page", "2", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(fp.Requests(kPublic).size(), 2u);
  EXPECT_EQ(Data(Json(r)).get("records")->as_array().size(), 2u);

  // A first answer that holds the whole list makes no further request.
  fp.Reset();
  fp.On("GET", kList, fake::Answer::Json(PrivatePage(3, Records(1, 3))));
  auto all = Run({"-a", "--output", "json"});
  ASSERT_EQ(all.exit_code, 0) << all.err;
  EXPECT_EQ(fp.Requests().size(), 1u);
}

TEST_F(ImageLs, Export) {
  // The tab and the line break are JSON escapes, so the command gets the real characters. Each
  // must become a space in the file, or it would split the cell or the row.
  fp.On("GET", kList, fake::Answer::Json(PrivatePage(1, R"([{"image_name":"a\tb","image_desc":"one\ntwo"}])")));
  auto r = Run({"--file", "out.tsv", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const jsonv::Value envelope = Json(r);
  EXPECT_EQ(Text(envelope, "message"), "已导出 1 条记录到 out.tsv");
  EXPECT_EQ(jsonv::Write(Data(envelope)), R"({"file":"out.tsv","total":1})");
  // The relative name lands in the session's home directory, while the message repeats it as
  // typed.
  EXPECT_EQ(testsupport::ReadFile(env.home() / "out.tsv"),
            "镜像名称\t镜像URL\t标签\t编程环境\t创建人\t创建时间\t描述\n"
            "a b\t:latest\t\t\t\t\tone two\n");

  // out.tsv already exists by now, so this run also covers exporting over an ordinary file.
  auto t = Run({"--file", "out.tsv"});
  ASSERT_EQ(t.exit_code, 0) << t.err;
  EXPECT_EQ(t.out, "已导出 1 条记录到 out.tsv\n");

  // One record with a build type widens the export from seven to nine columns. Its tools cell is
  // empty, which leaves a tab right before the line end.
  fp.Reset();
  fp.On("GET", kList, fake::Answer::Json(PrivatePage(1, R"([{"image_name":"a","base_image_type":"2"}])")));
  auto nine = Run({"--file", "nine.tsv"});
  ASSERT_EQ(nine.exit_code, 0) << nine.err;
  EXPECT_EQ(testsupport::ReadFile(env.home() / "nine.tsv"),
            "镜像名称\t镜像URL\t标签\t编程环境\t创建人\t创建时间\t描述\t构建方式\t工具包及版本\n"
            "a\t:latest\t\t\t\t\t\t基于公网镜像\t\n");

  auto chinese = Run({"--file", "镜像 列表.tsv", "--output", "json"});
  ASSERT_EQ(chinese.exit_code, 0) << chinese.err;
  EXPECT_EQ(jsonv::Write(Data(Json(chinese))), R"({"file":"镜像 列表.tsv","total":1})");
  // The name is UTF-8 and has to pass through Utf8Path to be found again on each platform. The
  // rule hasn't changed since nine.tsv, so both files must match.
  EXPECT_EQ(testsupport::ReadFile(env.home() / platform::Utf8Path("镜像 列表.tsv")),
            testsupport::ReadFile(env.home() / "nine.tsv"));

  // Missing directories aren't created. The list was fetched without trouble, yet the write
  // failure is reported as a failed list query with its business code.
  auto bad = Run({"--file", "no/such/dir/out.tsv"});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_THAT(bad.err, StartsWith("Error: Image list query failed: 写入文件失败: open no/such/dir/out.tsv: "
                                  "no such file or directory\nbusiness_code: 20001\n"));
}

// An export file name ending in a dot, which Windows would write without
// it, and a device name, which Windows would take for the device, are
// refused there before anything is opened; elsewhere the first is a file
// of that name.
TEST_F(ImageLs, ExportNamesWindowsWouldChange) {
  fp.On("GET", kList, fake::Answer::Json(PrivatePage(1, R"([{"image_name":"a"}])")));
#ifdef _WIN32
  // The dot ending and the device names give different errors. An extension doesn't turn a device
  // name into a file name: lpt¹.tsv, with a superscript digit, is refused like the bare COM0.
  struct Case {
    std::string file, error;
  } cases[] = {
      {"镜像.tsv.", "invalid local file name \"镜像.tsv.\""},
      {"COM0", "COM0 is not a regular file"},
      {"lpt\u00b9.tsv", "lpt\u00b9.tsv is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto r = Run({"--file", c.file});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, StartsWith("Error: Image list query failed: 写入文件失败: " + c.error + "\nbusiness_code: 20001\n"));
  }
  std::vector<std::string> made;
  for (const std::string& entry : env.outer().Tree()) {
    // None of the three names starts with a dot, so skipping such entries can't hide an export
    // that was made after all.
    if (!entry.starts_with(".")) made.push_back(entry);
  }
  EXPECT_EQ(made, std::vector<std::string>{});
#else
  auto r = Run({"--file", "镜像.tsv.", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(jsonv::Write(Data(Json(r))), R"({"file":"镜像.tsv.","total":1})");
  EXPECT_EQ(testsupport::ReadFile(env.home() / "镜像.tsv."), "镜像名称\t镜像URL\t标签\t编程环境\t创建人\t创建时间\t描述\na\t:latest\t\t\t\t\t\n");
#endif
}

// A link or a FIFO at the export path is refused: nothing is written
// through the link, the FIFO never blocks.
TEST_F(ImageLs, ExportToAPlantedPathIsRefused) {
  fp.On("GET", kList, fake::Answer::Json(PrivatePage(1, R"([{"image_name":"a"}])")));
  for (const auto& c : plantedtest::kPlantCases) {
    SCOPED_TRACE(c.name);
    const auto at = env.home() / "out.tsv";
    const auto victim = env.home() / "victim";
    plantedtest::PlantAt(c.plant, at, victim);
    // Calls env.Run directly because the fixture's Run takes no time limit. Opening a FIFO can
    // wait for its other end, and the limit turns such a hang into a failed test.
    auto r = env.Run({"image", "ls", "--file", "out.tsv"}, "", testsupport::kRunLimit);
    // Checked first and fatal, since the exit code and output of a run that was cut off say
    // nothing about the refusal.
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, StartsWith("Error: Image list query failed: 写入文件失败: " +
                                  plantedtest::Refusal(c.plant, "out.tsv") + "\nbusiness_code: 20001\n"));
    plantedtest::ExpectUntouched(c.plant, at, victim);
  }
}

// Both sources word the error alike, so the business code alone tells them apart: 20001 for
// private, 20301 for public.
TEST_F(ImageLs, Failures) {
  fp.On("GET", kList, fake::Answer::Code(123456, "boom"));
  fp.On("GET", kPublic, fake::Answer::Code(123456, "boom"));
  struct Case {
    std::vector<std::string> args;
    const char* code;
    const char* error;
  } cases[] = {
      {{}, "20001", "Unknown image module error: boom"},
      {{"-p"}, "20301", "Unknown image module error: boom"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--output", "json"});
    auto r = Run(args);
    EXPECT_EQ(r.exit_code, 1) << r.out;
    const jsonv::Value envelope = Json(r);
    EXPECT_EQ(jsonv::Write(Data(envelope)), std::string(R"({"error":")") + c.error + R"("})");
    EXPECT_EQ(Num(*envelope.get("error")->get("detail"), "business_code"), c.code);
  }

  // A failed follow-up page drops what came before.
  fp.Reset();
  // Page 1 delivers 2000 of 2500 rows and page 2 fails. Standard output must stay empty, so that a
  // partial list is never taken for the full one.
  fp.AddRule({.method = "GET", .path = kList, .query = {{"page", "1"}},
              .answers = {fake::Answer::Json(PrivatePage(2500, Records(1, 2000)))}});
  fp.AddRule({.method = "GET", .path = kList, .query = {{"page", "2"}},
              .answers = {fake::Answer::Json(R"({"code":500,"msg":"down"})", 500)}});
  auto follow = Run({"-a"});
  EXPECT_EQ(follow.exit_code, 1);
  EXPECT_EQ(follow.out, "");
  EXPECT_THAT(follow.err, HasSubstr("business_code: 20001\n"));

  // Unreadable --json input: business code 2 with the system row's exit code.
  fp.Reset();
  auto bad = Run({"--json", "{"});
  EXPECT_EQ(bad.exit_code, 7);
  EXPECT_THAT(bad.err, HasSubstr("JSON 入参解析失败: "));
  EXPECT_THAT(bad.err, HasSubstr("business_code: 2\n"));
  // The input is parsed before anything is sent, so the log stays empty.
  EXPECT_TRUE(fp.Requests().empty());
}

}  // namespace
