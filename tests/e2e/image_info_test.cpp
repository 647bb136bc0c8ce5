// vorn image info against the fake platform: the look-up, the pick of one
// record, the detail request of both sources and the failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/image_fixture.h"
#include "jsonv/json.h"
#include "support/fake_platform.h"
#include "support/vorn_process.h"

namespace {

using imagetest::kList;
using imagetest::kPublic;
using testing::HasSubstr;
using testing::StartsWith;

// Runs the info command end to end and checks its exit code, its output and the requests it sent.
// A run makes up to two requests: a look-up in the private or the public list, from which one
// record is picked, then a detail request with that record's id. A test sets the answers on the
// shared fp, calls Run, then reads the result and fp.Requests(), where index 0 is the first run's
// look-up and index 1 its detail request. The failure tables call fp.Reset() before each case, as
// rules and log live in fp across runs.
constexpr const char* kPublicDetail = "/api/publib/vornImg/detail";

// The private list carries its rows under record, the public one under records, so the two helpers
// can't stand in for each other. The total stays 9 whatever rows are passed.
std::string ListPage(const std::string& records) {
  return R"({"code":0,"data":{"total":9,"record":)" + records + "}}";
}
std::string PublicPage(const std::string& records) {
  return R"({"code":0,"data":{"total":9,"records":)" + records + "}}";
}
// The argument is pasted in as raw JSON, so a test can pass an object, {} or [1] to steer the
// decoding of data.
std::string Detail(const std::string& data) { return R"({"code":0,"data":)" + data + "}"; }

// Most values need converting: 1536 / 1024 gives 1.50K, root_type 3 becomes vscode, and
// reg/lib/bwa loses its first segment and gains :latest. The version v2 is shown by itself and
// doesn't serve as the tag. The line break in image_desc is a JSON escape inside a raw string, so
// it turns into a real break once the answer is parsed.
constexpr const char* kPrivateDetail = R"({"image_name":"hellodemo","image_url":"reg/lib/bwa","share_status":"1",
  "base_image_type":"2","image_tags":" t ","root_type":"3","size":"1536","language":"R","username":"amy",
  "create_time":"2026-01-02 03:04:05","version":"v2","image_desc":"line one\nline two"})";

class ImageInfo : public imagetest::ImageSession {
 protected:
  ImageInfo() : ImageSession("info") {}
};

// An empty name counts as missing, and so does a url given as a number instead of a string;
// neither differs from passing nothing.
TEST_F(ImageInfo, NameOrURLNeeded) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"--json", R"({"name":"","url":3})"}}) {
    auto r = Run(args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_THAT(r.err, StartsWith("Error: Missing -n/--name or -u/--url parameter\nbusiness_code: 20201\n"));
  }
  // A stray positional argument ends with exit code 1, not 2. The empty log below covers all three
  // runs: each stopped before sending a request.
  auto extra = Run({"x"});
  EXPECT_EQ(extra.exit_code, 1);
  EXPECT_TRUE(fp.Requests().empty());
}

TEST_F(ImageInfo, PrivateDetails) {
  // The name goes out as typed, but the pick ignores case and wants the whole name: HelloDemo2
  // comes first and is passed over for hellodemo. Its id is a bare number here and a string in
  // other tests; both must end up in the detail path.
  fp.AddRule({.method = "GET", .path = kList,
              .query = {{"page", "1"}, {"page_size", "10"}, {"image_name", "HelloDemo"}, {"project_id", "P1234"}},
              .answers = {fake::Answer::Json(
                  ListPage(R"([{"image_name":"HelloDemo2","image_id":"1"},{"image_name":"hellodemo","image_id":42}])"))}});
  fp.On("GET", "/mirabook/api/vorn/image/info/42", fake::Answer::Json(Detail(kPrivateDetail)));
  auto r = Run({"-n", "HelloDemo", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(DataText(r),
            R"({"name":"hellodemo","url":"lib/bwa:latest","build_type":"基于公网镜像 共享镜像","tags":" t ",)"
            R"("prog_env":"vscode","size":"1.50K","language":"R","creator":"amy","create_time":"2026-01-02 03:04:05",)"
            R"("version":"v2","origin":"sif/simg file","description":"line one\nline two","tools":{}})");
  const auto reqs = fp.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  // The detail request has no project in its path, so the project has to travel in this header.
  EXPECT_EQ(reqs[1].Header("X-Domain-Code"), "P1234");

  auto t = Run({"-n", "HelloDemo"});
  ASSERT_EQ(t.exit_code, 0) << t.err;
  // Tags keep their outer spaces here, while the list command trims them. The empty tools object
  // seen in the JSON gets no line in the text.
  EXPECT_EQ(t.out,
            "镜像名称：hellodemo\nURL：lib/bwa:latest\n构建方式：基于公网镜像 共享镜像\n标签： t \n编程环境：vscode\n"
            "镜像大小：1.50K\n语言：R\n创建人：amy\n创建时间：2026-01-02 03:04:05\n当前版本：v2\n"
            "镜像来源：sif/simg file\n描述：line one\nline two\n");
}

TEST_F(ImageInfo, OptionalLinesAndTools) {
  fp.On("GET", kList, fake::Answer::Json(ListPage(R"([{"image_name":"x","image_id":"7"}])")));
  // tools is JSON text inside a JSON string, hence the doubled escaping. Its groups come out
  // sorted by key, r before shell although shell is sent first, and a tool without a version keeps
  // its bare == as in bwa==.
  fp.On("GET", "/mirabook/api/vorn/image/info/7", fake::Answer::Json(Detail(R"({"image_name":"x",
    "base_image_type":"1","base_image_name":"ubuntu:22.04","update_time":"u1","image_bash":"apt-get update",
    "tools":"{\"shell\":[{\"name\":\"samtools\",\"version\":\"1.9\"},{\"name\":\"bwa\"}],\"r\":[{\"name\":\"dplyr\",\"version\":\"1.1\"}]}"})")));
  // With a URL alone the returned record is taken as it is, though it has no URL of its own to
  // compare. Missing plain fields still print their label, with 0B for the size; update time,
  // tools and bash lines appear because this detail has them.
  auto t = Run({"-u", "lib/x"});
  ASSERT_EQ(t.exit_code, 0) << t.err;
  EXPECT_EQ(t.out,
            "镜像名称：x\nURL：:latest\n构建方式：基于平台镜像\n标签：\n编程环境：\n镜像大小：0B\n语言：\n创建人：\n"
            "创建时间：\n更新时间：u1\n当前版本：\n镜像来源：ubuntu:22.04\n描述：\n"
            "工具包（r）及版本：dplyr==1.1\n工具包（shell）及版本：samtools==1.9 bwa==\nbash指令：apt-get update\n");
  EXPECT_EQ(Q(fp.Requests()[0], "image_url"), "lib/x");
  EXPECT_EQ(Q(fp.Requests()[0], "image_name"), "<none>");

  auto j = Run({"-u", "lib/x", "--output", "json"});
  ASSERT_EQ(j.exit_code, 0) << j.err;
  EXPECT_THAT(DataText(j), HasSubstr(R"("update_time":"u1","version":"","origin":"ubuntu:22.04","description":"",)"
                                     R"("tools":{"r":["dplyr==1.1"],"shell":["samtools==1.9","bwa=="]},)"
                                     R"("build_script":"apt-get update"})"));
}

// Both names merely contain HelloDemo, one with a tail and one with a head. Neither may be used as
// a near match, so the run ends after the look-up with a single request.
TEST_F(ImageInfo, PrivateNotFound) {
  fp.On("GET", kList,
        fake::Answer::Json(ListPage(R"([{"image_name":"HelloDemo2","image_id":"1"},{"image_name":"MyHelloDemo"}])")));
  auto r = Run({"-n", "HelloDemo", "--output", "json"});
  EXPECT_EQ(r.exit_code, 5);
  // The j delimiter is needed because the text contains a closing parenthesis followed by a quote,
  // which would end a plain raw string early.
  EXPECT_EQ(DataText(r), R"j({"error":"找不到匹配的镜像 (name=HelloDemo, url=)","name":"HelloDemo","url":""})j");
  EXPECT_EQ(fp.Requests().size(), 1u);
}

TEST_F(ImageInfo, PrivateDetailFailures) {
  // An empty detail object and an answer without data both count as not found, exit code 5. A
  // record without image_id fails with its own message before a detail is read. Data of the wrong
  // JSON type is a decoding error instead, exit code 1.
  struct Case {
    const char* record;
    fake::Answer detail;
    int exit;
    const char* data;
  } cases[] = {
      {R"({"image_name":"HelloDemo","image_id":"42"})", fake::Answer::Json(Detail("{}")), 5,
       R"({"error":"未找到镜像详情: HelloDemo"})"},
      {R"({"image_name":"HelloDemo","image_id":"42"})", fake::Answer::Json(R"({"code":0})"), 5,
       R"({"error":"未找到镜像详情: HelloDemo"})"},
      {R"({"image_name":"HelloDemo"})", fake::Answer::Json("{}"), 5, R"({"error":"镜像缺少 image_id"})"},
      {R"({"image_name":"HelloDemo","image_id":"42"})", fake::Answer::Json(Detail("[1]")), 1,
       R"({"error":"unmarshal image detail: cannot unmarshal array into field data of type object"})"},
  };
  for (const auto& c : cases) {
    fp.Reset();
    fp.On("GET", kList, fake::Answer::Json(ListPage(std::string("[") + c.record + "]")));
    fp.On("GET", "/mirabook/api/vorn/image/info/42", c.detail);
    auto r = Run({"-n", "HelloDemo", "--output", "json"});
    EXPECT_EQ(r.exit_code, c.exit) << c.record;
    EXPECT_EQ(DataText(r), c.data) << c.record;
  }

  // The business code tells which step failed: 20101 for the detail request here, 20001 for the
  // look-up below, which reports itself as a list query.
  fp.Reset();
  fp.On("GET", kList, fake::Answer::Json(ListPage(R"([{"image_name":"HelloDemo","image_id":"42"}])")));
  fp.On("GET", "/mirabook/api/vorn/image/info/42", fake::Answer::Json(R"({"code":500,"msg":"down"})", 500));
  auto failed = Run({"-n", "HelloDemo"});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_THAT(failed.err, StartsWith("Error: Image info query failed: "));
  EXPECT_THAT(failed.err, HasSubstr("business_code: 20101\n"));

  fp.Reset();
  fp.On("GET", kList, fake::Answer::Code(123456, "boom"));
  auto lookup = Run({"-n", "HelloDemo"});
  EXPECT_EQ(lookup.exit_code, 1);
  EXPECT_THAT(lookup.err, StartsWith("Error: Image list query failed: Unknown image module error: boom\n"
                                     "business_code: 20001\n"));
}

// The slash and the question mark in the id must be escaped, or the id would spread over several
// segments and start a query. The rule is set with the unescaped path, so the escaping shows only
// in the logged target.
TEST_F(ImageInfo, IdIsOnePathSegment) {
  fp.On("GET", kList, fake::Answer::Json(ListPage(R"([{"image_name":"a","image_id":"../x?y"}])")));
  fp.On("GET", "/mirabook/api/vorn/image/info/../x?y", fake::Answer::Json(Detail(R"({"image_name":"a"})")));
  auto r = Run({"-n", "a"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(fp.Requests().at(1).target, "/mirabook/api/vorn/image/info/..%2Fx%3Fy");
}

// The -p flag works without a project. The URL is lowered and loses its tag, Lib/X:1 becoming
// lib/x, while the name stays out of the query and picks the record afterwards: DEMO equals demo
// apart from case, MyDemo doesn't.
TEST_F(ImageInfo, PublicDetails) {
  Config("");
  fp.AddRule({.method = "GET", .path = kPublic,
              .query = {{"in", "url"}, {"kw", "lib/x"}, {"exc", "true"}, {"limit", "10"}, {"page", "1"}},
              .answers = {fake::Answer::Json(
                  PublicPage(R"([{"name":"MyDemo","oid":"o1"},{"name":"other","oid":"o2"},{"name":"DEMO","oid":"o9&z"}])"))}});
  fp.AddRule({.method = "GET", .path = kPublicDetail, .query = {{"id", "o9&z"}},
              .answers = {fake::Answer::Json(Detail(R"({"imgName":"DEMO","imgUrl":"reg/lib/x:1","baseImageType":"2",
                "srcTags":"a,b","progEnv":"1","size":"2048 bytes","imgPl":"Python","createByName":"bo",
                "createTime":"c","updateTime":"","version":"1","imgDescription":"d","imgBuildScript":"s",
                "tools":"{\"py\":[\"bare\",{\"name\":\"numpy\",\"version\":2}]}"})"))}});
  fp.ExpectEveryRuleUsed();
  auto r = Run({"-p", "-n", "demo", "-u", "Lib/X:1", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Unlike the private source, the URL keeps its first segment. The size is read from the leading
  // number, 2048 / 1024 = 2.00K, the empty updateTime is left out, and the tool given as the plain
  // string bare is dropped while numpy's numeric version is kept.
  EXPECT_EQ(DataText(r),
            R"({"name":"DEMO","url":"reg/lib/x:1","build_type":"基于公网镜像","tags":"a,b","prog_env":"jupyter",)"
            R"("size":"2.00K","language":"Python","creator":"bo","create_time":"c","version":"1","description":"d",)"
            R"("tools":{"py":["numpy==2"]},"build_script":"s"})");
  // The ampersand in the oid has to be escaped, otherwise the id would end at o9.
  EXPECT_EQ(fp.Requests().at(1).raw_query, "id=o9%26z");
}

TEST_F(ImageInfo, PublicFailures) {
  struct Case {
    const char* records;
    const char* detail;  // nullptr: no detail request
    int exit;
    const char* data;
  } cases[] = {
      {R"([{"name":"HelloDemo2","oid":"o1"}])", nullptr, 5,
       R"j({"error":"找不到匹配的公共库镜像 (name=HelloDemo, url=)","name":"HelloDemo","url":""})j"},
      {R"([{"name":"hellodemo"}])", nullptr, 5, R"({"error":"公共库镜像缺少 oid"})"},
      {R"([{"name":"hellodemo","oid":"o9"}])", R"({"code":0,"data":null})", 5,
       R"({"error":"未找到公共库镜像详情: HelloDemo"})"},
      {R"([{"name":"hellodemo","oid":"o9"}])", R"({"code":0,"data":"x"})", 1,
       R"({"error":"unmarshal public image detail: cannot unmarshal string into field data of type object"})"},
  };
  for (const auto& c : cases) {
    fp.Reset();
    fp.On("GET", kPublic, fake::Answer::Json(PublicPage(c.records)));
    // The first two cases stop at the look-up, so no detail answer is set for them.
    if (c.detail != nullptr) {
      fp.AddRule({.method = "GET", .path = kPublicDetail, .query = {{"id", "o9"}},
                  .answers = {fake::Answer::Json(c.detail)}});
    }
    auto r = Run({"-p", "-n", "HelloDemo", "--output", "json"});
    EXPECT_EQ(r.exit_code, c.exit) << c.records;
    EXPECT_EQ(DataText(r), c.data) << c.records;
  }

  fp.Reset();
  fp.On("GET", kPublic, fake::Answer::Json(PublicPage(R"([{"name":"hellodemo","oid":"o9"}])")));
  fp.On("GET", kPublicDetail, fake::Answer::Code(123456, "boom"));
  auto failed = Run({"-p", "-n", "HelloDemo"});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_THAT(failed.err, StartsWith("Error: Public library image query failed: Internal system error: boom\n"
                                     "business_code: 20301\n"));
}

// Setting public through --json picks the public source but, unlike -p, still requires a project.
// Once one is set, the same input reaches the public list and an empty page gives exit code 5.
TEST_F(ImageInfo, PublicOnlyThroughJSONNeedsAProject) {
  Config("");
  auto r = Run({"--json", R"({"name":"Hellodemo","public":true})"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_THAT(r.err, HasSubstr("business_code: 41102\n"));
  EXPECT_TRUE(fp.Requests().empty());

  Config();
  fp.On("GET", kPublic, fake::Answer::Json(PublicPage("[]")));
  auto with_project = Run({"--json", R"({"name":"Hellodemo","public":true})"});
  EXPECT_EQ(with_project.exit_code, 5);
  EXPECT_THAT(with_project.err, HasSubstr("business_code: 20302\n"));
  EXPECT_EQ(fp.Requests().at(0).path, kPublic);

  auto bad = Run({"--json", "{"});
  EXPECT_EQ(bad.exit_code, 7);
  EXPECT_THAT(bad.err, HasSubstr("business_code: 2\n"));
}

}  // namespace
