// `vorn data ls` end to end against the fake platform.
#include <gtest/gtest.h>

#include "data_session.h"

namespace {

using datatest::Json;
using datatest::kMetaQuery;
using fake::Answer;

// The total is 0 although two records follow, so the tests can see the count of items step in for
// it. The directory is named by menuName and the file by searchName, and one menuPath ends in a
// slash while the other does not.
const char* kTwoRecords =
    R"({"code":0,"data":{"total":0,"records":[)"
    R"({"menuName":"run1","dataType":1,"menuPath":"/Files","fileSize":0,"createTime":"2024-01-02 03:04:05"},)"
    R"({"searchName":"a.fq","dataType":"0","menuPath":"/Files/","fileSize":"1152","createTime":"2024-01-01 00:00:00",)"
    R"("sampleId":"E1","snId":"","sampleNum":"S1"}]}})";

struct Rig {
  testsupport::VornEnv env;
  fake::FakePlatform fp;
  explicit Rig(const std::string& cwd = "/Files", const std::string& answer = kTwoRecords) {
    datatest::WriteSession(env, fp, cwd);
    fp.On("POST", kMetaQuery, Answer::Json(answer));
  }
  // Throws if there are not more than i recorded requests, so check the exit code before calling
  // it.
  std::string Body(size_t i = 0) const { return fp.Requests().at(i).body; }
};

// A folder is listed by matching its parent and its name: /Files is sent as an empty parent with
// the name "Files", and sameType asks for directories. Newest first is the default order.
TEST(DataLs, ExactBodyForTheCurrentDirectory) {
  Rig rig;
  auto r = rig.env.Run({"data", "ls", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto reqs = rig.fp.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].body,
            R"({"projectId":"P1","zone":"bj","recursion":0,"menuPathRegexpMore":[""],"searchNameRegexpMore":["Files"],)"
            R"("status":0,"delFlag":0,"sameType":"dir","sortList":[{"field":"createTime","sortOrder":"DESC"}]})");
  EXPECT_EQ(reqs[0].raw_query, "limit=20&page=1");
  EXPECT_EQ(reqs[0].Header("X-Domain-Code"), "P1");
  EXPECT_EQ(reqs[0].Header("X-Zone"), "bj");
  auto env = Json(r.out);
  const jsonv::Value* data = env.get("data");
  ASSERT_TRUE(data) << r.out;
  // Without -l an item has just a name and a directory mark. The total is 2, the number of items,
  // because the answer said 0.
  EXPECT_EQ(jsonv::Write(*data),
            R"({"items":[{"is_directory":true,"name":"run1"},{"is_directory":false,"name":"a.fq"}],)"
            R"("page":1,"page_size":20,"path":"/Files","total":2})");
  EXPECT_EQ(jsonv::Write(*env.get("metadata")->get("total")), "2");
  EXPECT_EQ(env.get("exit_code")->number(), 0);
}

// The parents and names go out as two arrays matched by index, so "-p a -p /Files/x/b" gives
// parents /Files and /Files/x beside names a and b. A positional path wins over -p. Commas split a
// path, but the space in "a, b" stays part of the second name. A JSON path that is neither text
// nor a list falls back to the cwd.
TEST(DataLs, PathsResolveAgainstDataCwd) {
  // Parents and patterns are written as JSON text. With a wildcard, * becomes .* and ? becomes a
  // dot, and a literal dot is escaped; the doubled backslash is its JSON spelling. A plain name
  // such as a.txt is sent unchanged.
  struct Case {
    std::vector<std::string> args;
    const char* cwd;
    const char* parents;
    const char* patterns;
  } cases[] = {
      {{"/"}, "/Files/a", R"([""])", R"(["Files"])"},
      {{"/Files/"}, "/Files/a", R"([""])", R"(["Files"])"},
      {{"datasets/"}, "/Files/a", R"(["/Files/a"])", R"(["datasets"])"},
      {{"../b"}, "/Files/a", R"(["/Files"])", R"(["b"])"},
      {{"*.csv"}, "/Files", R"(["/Files"])", R"([".*\\.csv"])"},
      {{"r?n"}, "/Files", R"(["/Files"])", R"(["r.n"])"},
      {{"a.txt"}, "/Files", R"(["/Files"])", R"(["a.txt"])"},
      {{"a,b"}, "/Files", R"(["/Files","/Files"])", R"(["a","b"])"},
      {{"-p", "a", "-p", "/Files/x/b"}, "/Files", R"(["/Files","/Files/x"])", R"(["a","b"])"},
      {{"x", "-p", "y"}, "/Files", R"(["/Files"])", R"(["x"])"},
      {{"a, b"}, "/Files", R"(["/Files","/Files"])", R"(["a"," b"])"},
      {{"--json", R"({"path":["/Files/j1","j2"]})"}, "/Files/c", R"(["/Files","/Files/c"])", R"(["j1","j2"])"},
      {{"--json", R"({"path":7})"}, "/Files/c", R"(["/Files"])", R"(["c"])"},
  };
  for (const auto& c : cases) {
    Rig rig(c.cwd);
    std::vector<std::string> args = {"data", "ls", "--output", "json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = rig.env.Run(args);
    ASSERT_EQ(r.exit_code, 0) << c.args[0] << r.err << r.out;
    auto body = Json(rig.Body());
    EXPECT_EQ(jsonv::Write(*body.get("menuPathRegexpMore")), c.parents) << c.args[0];
    EXPECT_EQ(jsonv::Write(*body.get("searchNameRegexpMore")), c.patterns) << c.args[0];
    auto out = Json(r.out);
    auto data = out.get("data");
    // A comma in the expected parents means more than one path, which holds as long as no case has
    // a parent with a comma in it. The output then carries query_count in place of path.
    bool many = std::string(c.parents).find(',') != std::string::npos;
    EXPECT_EQ(data->get("query_count") != nullptr, many) << c.args[0];
    EXPECT_EQ(data->get("path") == nullptr, many) << c.args[0];
  }
}

// Pages below 1 become 1, sizes below 1 become 20 and sizes above 200 become 200. The output
// reports the values used, so a size of 500 comes back as 200.
TEST(DataLs, SortAndPagingClamps) {
  struct Case {
    std::vector<std::string> flags;
    const char* sort;
    const char* query;
    int page;
    int size;
  } cases[] = {
      {{"-t"}, "createTime", "limit=20&page=1", 1, 20},
      {{"-s"}, "fileSize", "limit=20&page=1", 1, 20},
      {{"--page", "0", "--page-size", "0"}, "createTime", "limit=20&page=1", 1, 20},
      {{"--page", "-4", "--page-size", "-1"}, "createTime", "limit=20&page=1", 1, 20},
      {{"--page", "3", "--page-size", "500"}, "createTime", "limit=200&page=3", 3, 200},
  };
  for (const auto& c : cases) {
    Rig rig;
    std::vector<std::string> args = {"data", "ls", "--output", "json"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = rig.env.Run(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto body = Json(rig.Body());
    EXPECT_EQ(body.get("sortList")->as_array()[0].get("field")->as_string(), c.sort);
    EXPECT_EQ(rig.fp.Requests()[0].raw_query, c.query);
    auto env = Json(r.out);
    EXPECT_EQ(env.get("data")->get("page")->number(), c.page);
    EXPECT_EQ(env.get("data")->get("page_size")->number(), c.size);
    EXPECT_EQ(env.get("metadata")->get("page_size")->number(), c.size);
  }
}

// The clash of -t and -s is found before the JSON is parsed: with both mistakes the exit code is
// 2, while the bad JSON alone gives 7. A second positional path is turned down by the command line
// itself with exit code 1.
TEST(DataLs, TimeAndSizeTogetherFailBeforeAnything) {
  Rig rig;
  auto r = rig.env.Run({"data", "ls", "-t", "-s", "--json", "{bad", "--output", "json"});
  EXPECT_EQ(r.exit_code, 2) << r.out << r.err;
  EXPECT_EQ(rig.fp.Requests().size(), 0u);
  auto bad_json = rig.env.Run({"data", "ls", "--json", "{bad", "--output", "json"});
  EXPECT_EQ(bad_json.exit_code, 7);
  EXPECT_NE(bad_json.out.find("JSON 入参解析失败: invalid JSON input: "), std::string::npos) << bad_json.out;
  auto many = rig.env.Run({"data", "ls", "a", "b"});
  EXPECT_EQ(many.exit_code, 1);
  EXPECT_NE(many.err.find("accepts at most 1 arg(s), received 2"), std::string::npos);
}

TEST(DataLs, ShortAndLongTables) {
  Rig rig;
  auto s = rig.env.Run({"data", "ls"});
  ASSERT_EQ(s.exit_code, 0) << s.err;
  // The directory is wrapped in the terminal codes for blue and the file is plain. Two entries at
  // 20 per page fit on one page, so there is no hint about a next one.
  EXPECT_EQ(s.out, "\x1b[34mrun1\x1b[0m\na.fq\n共 2 条，第 1/1 页\n");
  auto l = rig.env.Run({"data", "ls", "-l"});
  ASSERT_EQ(l.exit_code, 0) << l.err;
  EXPECT_NE(l.out.find("|NAME "), std::string::npos) << l.out;
  // The path column joins menuPath and name, unlike data find, which shows menuPath alone. The
  // directory's size is "-" although the answer sent 0.
  EXPECT_NE(l.out.find("|run1 |/Files/run1 |-     |2024-01-02 03:04:05 |-         |-  |-         |"), std::string::npos)
      << l.out;
  // 1152 / 1024 is 1.125, cut to two decimals as 1.12K. The slash at the end of this record's
  // menuPath is not doubled.
  EXPECT_NE(l.out.find("|a.fq |/Files/a.fq |1.12K |2024-01-01 00:00:00 |E1        |-  |S1        |"), std::string::npos)
      << l.out;
  auto lj = rig.env.Run({"data", "ls", "-l", "--output", "json"});
  // Plain auto copies the array, which matters because the parsed value it comes from is gone at
  // the end of this statement.
  auto items = Json(lj.out).get("data")->get("items")->as_array();
  EXPECT_TRUE(items[0].get("size")->is_null());
  EXPECT_EQ(items[1].get("size")->number(), 1152);
}

TEST(DataLs, Ndjson) {
  Rig rig;
  auto s = rig.env.Run({"data", "ls", "--output", "ndjson"});
  ASSERT_EQ(s.exit_code, 0) << s.err;
  std::vector<std::string> lines;
  for (size_t p = 0, q; (q = s.out.find('\n', p)) != std::string::npos; p = q + 1) lines.push_back(s.out.substr(p, q - p));
  ASSERT_EQ(lines.size(), 3u) << s.out;
  // The short ndjson form has the name alone, without the directory mark that the JSON form
  // carries; -l adds the path and the other columns.
  EXPECT_EQ(jsonv::Write(*Json(lines[0]).get("data")), R"({"name":"run1"})");
  EXPECT_EQ(jsonv::Write(*Json(lines[2]).get("summary")), R"({"failed":0,"success":2,"total":2})");
  auto l = rig.env.Run({"data", "ls", "-l", "--output", "ndjson"});
  EXPECT_NE(l.out.find(R"("path":"/Files/a.fq")"), std::string::npos) << l.out;
}

// An empty folder is a success, shown as a bare newline. In JSON its items are null, where data
// find gives an empty array, and metadata has no total.
TEST(DataLs, EmptyPage) {
  Rig rig("/Files", R"({"code":0,"data":{"records":[],"total":0}})");
  auto t = rig.env.Run({"data", "ls"});
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_EQ(t.out, "\n");
  auto j = rig.env.Run({"data", "ls", "--output", "json"});
  auto env = Json(j.out);
  EXPECT_TRUE(env.get("data")->get("items")->is_null()) << j.out;
  EXPECT_EQ(env.get("data")->get("total")->number(), 0);
  EXPECT_EQ(env.get("metadata")->get("total"), nullptr);
}

// An ill-formed name shows with U+FFFD in its place instead of failing the
// whole folder.
TEST(DataLs, IllFormedNamesReadAsReplacementCharacters) {
  for (const auto& c : datatest::IllFormedNames()) {
    // The name also stands in a member name the command does not read.
    Rig rig("/Files", R"({"code":0,"data":{"total":1,"records":[{"searchName":")" + c.sent +
                          R"(","dataType":0,"menuPath":"/Files","fileSize":"5","createTime":"2024-01-01 00:00:00",")" +
                          c.sent + R"(":1}]}})");
    auto j = rig.env.Run({"data", "ls", "-l", "--output", "json"});
    ASSERT_EQ(j.exit_code, 0) << c.what << j.out << j.err;
    const jsonv::Value env = Json(j.out);
    // Points into env, which therefore has to stay a named value. Using at(0) makes an empty list
    // throw instead of reading past its end.
    const jsonv::Value* item = &env.get("data")->get("items")->as_array().at(0);
    EXPECT_EQ(item->get("name")->as_string(), c.shown) << c.what;
    EXPECT_EQ(item->get("path")->as_string(), "/Files/" + c.shown) << c.what;
    auto t = rig.env.Run({"data", "ls"});
    ASSERT_EQ(t.exit_code, 0) << c.what << t.err;
    // The whole output is compared, so the replacement character must appear in the table just as
    // it does in JSON.
    EXPECT_EQ(t.out, c.shown + "\n共 1 条，第 1/1 页\n") << c.what;
  }
}

// Whether the call is refused or a record cannot be decoded, the result is code 10305 with exit
// code 7. The last case is a valid JSON number that does not fit an integer, which has to fail
// instead of being cut down. Quotes in the expected texts are escaped because the search runs over
// the raw JSON output.
TEST(DataLs, QueryFailuresAreWrappedAs10305) {
  struct Case {
    Answer answer;
    const char* error;
  } cases[] = {
      {Answer::Json(R"({"code":0,"msg":"x"})", 401), "60099"},
      {Answer::Json(R"({"code":0,"data":{"records":[{"fileSize":"huge"}]}})"),
       "unmarshal meta/query: field fileSize: cannot parse \\\"huge\\\" as integer"},
      {Answer::Json(R"({"code":0,"data":{"records":[{"fileSize":1e300}]}})"), "out of range"},
  };
  for (const auto& c : cases) {
    testsupport::VornEnv env;
    fake::FakePlatform fp;
    datatest::WriteSession(env, fp, "/Files");
    fp.On("POST", kMetaQuery, c.answer);
    auto r = env.Run({"data", "ls", "--output", "json"});
    EXPECT_EQ(r.exit_code, 7) << r.out << r.err;
    auto out = Json(r.out);
    auto e = out.get("error");
    ASSERT_TRUE(e && e->is_object()) << r.out;
    EXPECT_EQ(e->get("detail")->get("business_code")->number(), 10305) << r.out;
    // For the 401 case the text is not searched; its row is checked by the exit code and the
    // wrapped business code alone.
    if (std::string(c.error) != "60099") {
      EXPECT_NE(r.out.find(c.error), std::string::npos) << r.out;
    }
  }
}

}  // namespace
