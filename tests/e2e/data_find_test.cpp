// `vorn data find` end to end against the fake platform.
#include <gtest/gtest.h>

#include "data_session.h"

namespace {

using datatest::Json;
using datatest::kMetaQuery;
using fake::Answer;

// The canned answer mixes encodings on purpose: dataType and fileSize come once as numbers and
// once as strings, and both must decode. The first record carries a name "x" beside its menuName
// "raw" and a fileSize of 7, so a test can see which name is shown for a directory and that its
// size is not. Its total of 3 exceeds the two records sent, which tells the platform's total apart
// from a count of the items.
const char* kMatches =
    R"({"code":0,"data":{"total":3,"records":[)"
    R"({"name":"x","menuName":"raw","dataType":1,"menuPath":"/Files/a/","fileSize":7,"createTime":"2024-01-02 03:04:05"},)"
    R"({"name":"s.fq","dataType":"0","menuPath":"/Files/a/raw","fileSize":"1536","createTime":"2024-01-01 00:00:00",)"
    R"("sampleId":"E1","snId":"","sampleNum":"S1"}]}})";

const char* kNone = R"({"code":0,"data":{"records":[],"total":0}})";

// The session has to be written before a command runs, because its cwd is the start path when no
// path is given. A Rig has its own environment and fake platform, so request counts start at zero
// with a new one. Repeated Find calls on one Rig get the same canned answer.
struct Rig {
  testsupport::VornEnv env;
  fake::FakePlatform fp;
  explicit Rig(const std::string& cwd = "/Files/a", const std::string& answer = kMatches) {
    datatest::WriteSession(env, fp, cwd);
    fp.On("POST", kMetaQuery, Answer::Json(answer));
  }
  // The output format goes in before the extra arguments, so a case lists just the flags it is
  // about.
  testsupport::RunResult Find(std::vector<std::string> extra, const char* format = "json") {
    std::vector<std::string> args = {"data", "find", "--output", format};
    args.insert(args.end(), extra.begin(), extra.end());
    return env.Run(args);
  }
  // Reads the first recorded request, even after several Find calls, and at(0) throws if nothing
  // was sent. Use a fresh Rig per case and check the exit code first.
  std::string Body() const { return fp.Requests().at(0).body; }
};

// With no flags the body still holds the start path, project, zone and recursion, and the echoed
// filters are an empty object.
TEST(DataFind, NoCriteriaSendsOnlyTheStartPath) {
  Rig rig;
  auto r = rig.Find({});
  ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
  auto reqs = rig.fp.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "POST");
  // Compared as text, so the key order counts too: this command sends its keys sorted by name.
  EXPECT_EQ(reqs[0].body, R"({"menuPathRegexpMany":["/Files/a"],"projectId":"P1","recursion":1,"zone":"bj"})");
  EXPECT_EQ(reqs[0].raw_query, "limit=20&page=1");
  EXPECT_EQ(reqs[0].Header("X-Domain-Code"), "P1");
  EXPECT_EQ(reqs[0].Header("X-Zone"), "bj");
  auto env = Json(r.out);
  // The directory is named by menuName "raw" rather than name "x", and its size is null although 7
  // was sent. The string "1536" becomes a number. Mind the crossed names: sampleId feeds
  // entity_id, while sampleNum feeds sample_id. Absent keys read as empty strings, and total is
  // the platform's 3, not the two items.
  EXPECT_EQ(jsonv::Write(*env.get("data")),
            R"({"filters":{},"items":[)"
            R"({"create_time":"2024-01-02 03:04:05","entity_id":"","name":"raw","path":"/Files/a/","sample_id":"",)"
            R"("size":null,"sn":""},)"
            R"({"create_time":"2024-01-01 00:00:00","entity_id":"E1","name":"s.fq","path":"/Files/a/raw",)"
            R"("sample_id":"S1","size":1536,"sn":""}],)"
            R"("page":1,"page_size":20,"path":"/Files/a","total":3})");
  EXPECT_EQ(jsonv::Write(*env.get("metadata")->get("total")), "3");
  EXPECT_EQ(env.get("message")->as_string(), "success");
}

// Without a path the cwd is sent as it stands, trailing slash included. A given path is resolved
// and tidied, so "." in "/Files/a/" gives "/Files/a". The flag wins over the JSON path, and a JSON
// path that is not a string is passed over in favour of the cwd.
TEST(DataFind, StartPathFromCwdAndPath) {
  struct Case {
    const char* cwd;
    std::vector<std::string> flags;
    const char* start;
  } cases[] = {
      {"/Files/a/", {}, "/Files/a/"},
      {"/Files/a/", {"--path", "."}, "/Files/a"},
      {"/Files/a/", {"-p", ".."}, "/Files"},
      {"/Files/a", {"-p", "b"}, "/Files/a/b"},
      {"/Files/a", {"--json", R"({"path":"/Files/j"})"}, "/Files/j"},
      {"/Files/a", {"-p", "/Files/f", "--json", R"({"path":"/Files/j"})"}, "/Files/f"},
      {"/Files/a", {"--json", R"({"path":5})"}, "/Files/a"},
  };
  for (const auto& c : cases) {
    Rig rig(c.cwd);
    auto r = rig.Find(c.flags);
    ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
    // The start path travels as an array of one, while the output below echoes it as a plain
    // string.
    EXPECT_EQ(jsonv::Write(*Json(rig.Body()).get("menuPathRegexpMany")), "[\"" + std::string(c.start) + "\"]")
        << c.cwd;
    EXPECT_EQ(Json(r.out).get("data")->get("path")->as_string(), c.start);
  }
}

TEST(DataFind, CriteriaBodiesAndEcho) {
  // The part of the body shared by the cases. Since keys are sorted, a criterion lands either
  // before menuPathRegexpMany or between recursion and zone, and the table splits its expectation
  // the same way.
  const std::string base = R"("menuPathRegexpMany":["/Files/a"],"projectId":"P1","recursion":1)";
  // For entity, sn and task, one value goes to a single key and several go to a list key: "s1"
  // fills sampleId, "s1,s2" fills sampleIdList. Names are sent as an array even for one. Sizes use
  // 1024 steps, so +100M is 100 * 1024 * 1024 = 104857600 under the Gt key, a minus sign picks Lt
  // and no sign picks Eq. A single date spans 00:00:00 to 23:59:59 of that day. The filters echo
  // keeps the size and time text as typed; a lone comma yields no filter, and a numeric JSON task
  // is dropped.
  struct Case {
    std::vector<std::string> flags;
    std::string before;  // keys sorted before menuPathRegexpMany
    std::string after;   // keys sorted between recursion and zone
    const char* filters;
  } cases[] = {
      {{"-t", "d"}, R"("dataType":1)", "", R"({"type":"d"})"},
      {{"--type", "f"}, R"("dataType":0)", "", R"({"type":"f"})"},
      {{"-n", "*.csv"}, "", R"("searchNameRegexpMany":["*.csv"])", R"({"name":["*.csv"]})"},
      {{"-n", "a.fq, b.fq"}, "", R"("searchNameRegexpMany":["a.fq","b.fq"])", R"({"name":["a.fq","b.fq"]})"},
      {{"-s", "+100M"}, R"("fileSizeRangeGt":104857600)", "", R"({"size":"+100M"})"},
      {{"--size=-1G"}, R"("fileSizeRangeLt":1073741824)", "", R"({"size":"-1G"})"},
      {{"-s", "1.5K"}, R"("fileSizeRangeEq":1536)", "", R"({"size":"1.5K"})"},
      {{"-e", "s1"}, "", R"("sampleId":"s1")", R"({"entity":["s1"]})"},
      {{"-e", "s1,s2"}, "", R"("sampleIdList":["s1","s2"])", R"({"entity":["s1","s2"]})"},
      {{"-a", "N1"}, "", R"("sampleNum":"N1")", R"({"sample":["N1"]})"},
      {{"-N", "C1,C2"}, "", R"("snIdList":["C1","C2"])", R"({"sn":["C1","C2"]})"},
      {{"-k", "t1"}, "", R"("taskId":"t1")", R"({"task":"t1"})"},
      {{"-k", "t1,t2"}, "", R"("taskIdList":["t1","t2"])", R"({"task":["t1","t2"]})"},
      {{"-u", "bob"}, R"("creator":"bob")", "", R"({"user":["bob"]})"},
      {{"-T", "2024-01-01"}, R"("endQueryTime":"2024-01-01 23:59:59")",
       R"("startQueryTime":"2024-01-01 00:00:00")", R"({"time":"2024-01-01"})"},
      {{"-T", "2024/01/01~2024/12/31"}, R"("endQueryTime":"2024-12-31 23:59:59")",
       R"("startQueryTime":"2024-01-01 00:00:00")", R"({"time":"2024/01/01~2024/12/31"})"},
      {{"-T", "~2024-12-31"}, R"("endQueryTime":"2024-12-31 23:59:59")", "", R"({"time":"~2024-12-31"})"},
      {{"-T", "~"}, "", "", R"({"time":"~"})"},
      {{"-e", ","}, "", "", "{}"},
      // --json criteria, and a flag winning over its JSON key.
      {{"--json", R"({"type":"d","name":"x","task":7})"}, R"("dataType":1)", R"("searchNameRegexpMany":["x"])",
       R"({"name":["x"],"type":"d"})"},
      {{"-n", "flag", "--json", R"({"name":"json","user":"u"})"}, R"("creator":"u")",
       R"("searchNameRegexpMany":["flag"])", R"({"name":["flag"],"user":["u"]})"},
      // Positional words are ignored.
      {{"x", "y", "-k", "t9"}, "", R"("taskId":"t9")", R"({"task":"t9"})"},
  };
  for (const auto& c : cases) {
    Rig rig;
    auto r = rig.Find(c.flags);
    ASSERT_EQ(r.exit_code, 0) << c.flags[0] << r.err << r.out;
    // An empty part adds no comma. For "-t d" this gives {"dataType":1, then the base, then
    // ,"zone":"bj"}.
    std::string want = "{" + (c.before.empty() ? "" : c.before + ",") + base +
                       (c.after.empty() ? "" : "," + c.after) + R"(,"zone":"bj"})";
    EXPECT_EQ(rig.Body(), want) << c.flags[0] << " " << c.flags.back();
    EXPECT_EQ(jsonv::Write(*Json(r.out).get("data")->get("filters")), c.filters) << c.flags.back();
  }
}

// The text is split at spaces. Two words are name and version, and one word is the name. With
// three, just the first is sent as processId and no version goes out, so "my wgs 1.2" searches for
// "my".
TEST(DataFind, WorkflowNameAndVersion) {
  struct Case {
    const char* flag;
    const char* body;
  } cases[] = {
      {"wgs 1.2",
       R"({"menuPathRegexpMany":["/Files/a"],"processId":"wgs","processVersion":"1.2","projectId":"P1","recursion":1,)"
       R"("zone":"bj"})"},
      {"wgs", R"({"menuPathRegexpMany":["/Files/a"],"processId":"wgs","projectId":"P1","recursion":1,"zone":"bj"})"},
      {"my wgs 1.2", R"({"menuPathRegexpMany":["/Files/a"],"processId":"my","projectId":"P1","recursion":1,"zone":"bj"})"},
  };
  for (const auto& c : cases) {
    Rig rig;
    auto r = rig.Find({"-w", c.flag});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(rig.Body(), c.body);
    // The echo keeps the whole typed text, even where the body used part of it. The expectation is
    // glued together without escaping, so a flag here must not contain quotes or backslashes.
    EXPECT_EQ(jsonv::Write(*Json(r.out).get("data")->get("filters")), std::string(R"({"workflow":")") + c.flag + "\"}");
  }
}

// Bad values are caught before any call, with exit code 2. The type is matched exactly, so "F" and
// " f" both fail. When type and size are both wrong, the type is reported. Time ranges allow
// neither spaces around the tilde nor a second tilde, and dates need two-digit months and days.
TEST(DataFind, ValidationErrorsSendNothing) {
  // A null detail means that the error text is left unchecked for that case; the code is still
  // compared.
  struct Case {
    std::vector<std::string> flags;
    int code;
    const char* detail;
  } cases[] = {
      {{"-t", "F"}, 10410, R"({"type":"F"})"},
      {{"-t", "file"}, 10410, R"({"type":"file"})"},
      {{"-t", " f"}, 10410, R"({"type":" f"})"},
      {{"-s", "100"}, 10404, R"({"size":"100"})"},
      {{"-t", "x", "-s", "100"}, 10410, R"({"type":"x"})"},
      {{"-T", "2024-1-1"}, 10405, R"({"error":"invalid time range \"2024-1-1\": invalid date \"2024-1-1\""})"},
      {{"-T", "2024-01-01 ~ 2024-12-31"}, 10405, nullptr},
      {{"-T", "a~b~c"}, 10405, nullptr},
      {{"--json", R"({"size":"12"})"}, 10404, R"({"size":"12"})"},
  };
  for (const auto& c : cases) {
    Rig rig;
    auto r = rig.Find(c.flags);
    EXPECT_EQ(r.exit_code, 2) << c.flags.back() << r.out << r.err;
    EXPECT_EQ(rig.fp.Requests().size(), 0u) << c.flags.back();
    auto env = Json(r.out);
    // The lines below follow these pointers without checking, so the case has to stop here if the
    // error object is absent.
    ASSERT_TRUE(env.get("error") && env.get("error")->is_object()) << r.out;
    EXPECT_EQ(env.get("error")->get("detail")->get("business_code")->number(), c.code) << c.flags.back();
    EXPECT_EQ(env.get("error")->get("type")->as_string(), "parameter_error");
    if (c.detail) {
      EXPECT_EQ(jsonv::Write(*env.get("data")), c.detail);
    }
  }
  // The table format reports on standard error.
  Rig rig;
  auto t = rig.Find({"-t", "x"}, "table");
  EXPECT_EQ(t.exit_code, 2);
  EXPECT_NE(t.err.find("business_code: 10410\n"), std::string::npos) << t.err;
}

// A 401, a 500 and a non-zero platform code all end as business code 10407 with exit code 7,
// marked retryable. This differs from data info, where a 401 keeps its own code 60099.
TEST(DataFind, CallFailuresBecome10407) {
  struct Case {
    Answer answer;
    const char* error;
  } cases[] = {
      {Answer::Json(R"({"code":0,"msg":""})", 401), "Not logged in"},
      {Answer::Json(R"({"code":0,"msg":"boom"})", 500), "boom"},
      {Answer::Code(123456, "odd failure"), "odd failure"},
  };
  for (const auto& c : cases) {
    // Rig takes just the text of an answer, while these cases also vary the HTTP status, so the
    // setup is done by hand.
    testsupport::VornEnv env;
    fake::FakePlatform fp;
    datatest::WriteSession(env, fp, "/Files");
    fp.On("POST", kMetaQuery, c.answer);
    auto r = env.Run({"data", "find", "--output", "json"});
    EXPECT_EQ(r.exit_code, 7) << r.out << r.err;
    auto out = Json(r.out);
    ASSERT_TRUE(out.get("error") && out.get("error")->is_object()) << r.out;
    EXPECT_EQ(out.get("error")->get("detail")->get("business_code")->number(), 10407) << r.out;
    EXPECT_TRUE(out.get("error")->get("retryable")->as_bool());
    const jsonv::Value* e = out.get("data")->get("error");
    ASSERT_TRUE(e) << r.out;
    EXPECT_NE(e->as_string().find(c.error), std::string::npos) << r.out;
    EXPECT_EQ(out.get("data")->get("api_code"), nullptr) << "only the text of the call error survives";
  }
}

// The call itself succeeds but "huge" is no integer, so the failure gets code 99999 instead of the
// 10407 used for failed calls. The exit code is 7 in both cases.
TEST(DataFind, UndecodableAnswerIs99999) {
  Rig rig("/Files", R"({"code":0,"data":{"records":[{"fileSize":"huge"}]}})");
  auto r = rig.Find({});
  EXPECT_EQ(r.exit_code, 7) << r.out;
  auto out = Json(r.out);
  EXPECT_EQ(out.get("error")->get("detail")->get("business_code")->number(), 99999) << r.out;
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix check.
  EXPECT_EQ(out.get("data")->get("error")->as_string().rfind("unmarshal data find response: ", 0), 0u) << r.out;
}

TEST(DataFind, TableNdjsonAndPaging) {
  Rig rig;
  auto t = rig.Find({"--page-size", "2"}, "table");
  ASSERT_EQ(t.exit_code, 0) << t.err;
  EXPECT_NE(t.out.find("|NAME "), std::string::npos) << t.out;
  // A directory shows "-" for its size, and so do empty entity, sn and sample cells.
  EXPECT_NE(t.out.find("|raw  |/Files/a/    |-     |2024-01-02 03:04:05 |-         |-  |-         |"),
            std::string::npos)
      << t.out;
  // 1536 / 1024 is 1.5, printed with two decimals as 1.50K.
  EXPECT_NE(t.out.find("|s.fq |/Files/a/raw |1.50K |2024-01-01 00:00:00 |E1        |-  |S1        |"),
            std::string::npos)
      << t.out;
  // Three matches at two per page make two pages, so the first page points on to page 2.
  EXPECT_NE(t.out.find("共 3 条，第 1/2 页，使用 --page 2 查看下一页\n"), std::string::npos) << t.out;

  auto n = rig.Find({}, "ndjson");
  ASSERT_EQ(n.exit_code, 0) << n.err;
  std::vector<std::string> lines;
  // Takes the text before each newline. Anything after the last newline is dropped, so an
  // unterminated final line would show up as a wrong count below.
  for (size_t p = 0, q; (q = n.out.find('\n', p)) != std::string::npos; p = q + 1) lines.push_back(n.out.substr(p, q - p));
  ASSERT_EQ(lines.size(), 3u) << n.out;
  EXPECT_EQ(Json(lines[0]).get("data")->get("name")->as_string(), "raw");
  EXPECT_EQ(Json(lines[1]).get("data")->get("name")->as_string(), "s.fq");
  // The summary counts the two records written, not the platform's total of 3.
  EXPECT_EQ(jsonv::Write(*Json(lines[2]).get("summary")), R"({"failed":0,"success":2,"total":2})");

  // Values of 0 fall back to page 1 and a size of 20, and a size of 500 is cut to 200.
  struct Case {
    std::vector<std::string> flags;
    const char* query;
  } cases[] = {
      {{"--page", "0", "--page-size", "0"}, "limit=20&page=1"},
      {{"--page", "3", "--page-size", "500"}, "limit=200&page=3"},
      {{"--json", R"({"page":4,"page_size":7})"}, "limit=20&page=1"},  // paging comes from the flags only
  };
  for (const auto& c : cases) {
    // The outer rig has already recorded two requests, and at(0) would return the first of those,
    // so paging needs a new one.
    Rig paged;
    auto r = paged.Find(c.flags);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(paged.fp.Requests().at(0).raw_query, c.query);
  }
}

// An empty result is a success: the table is a bare newline, and JSON has an empty array for
// items, where data ls gives null. A total of 0 stays in data but is left out of metadata.
TEST(DataFind, NoMatchesAndZeroTotal) {
  Rig none("/Files", kNone);
  auto t = none.Find({}, "table");
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_EQ(t.out, "\n");
  auto j = none.Find({});
  auto env = Json(j.out);
  EXPECT_EQ(jsonv::Write(*env.get("data")->get("items")), "[]") << j.out;
  EXPECT_EQ(env.get("data")->get("total")->number(), 0);
  EXPECT_EQ(env.get("metadata")->get("total"), nullptr);

  // Records with a total of 0: the total stays 0 and no paging hint is shown.
  Rig zero("/Files", R"({"code":0,"data":{"records":[{"name":"a","menuPath":"/Files"}]}})");
  auto zt = zero.Find({}, "table");
  EXPECT_NE(zt.out.find("|a "), std::string::npos) << zt.out;
  // This character opens the paging line, so its absence shows that the line was not printed.
  EXPECT_EQ(zt.out.find("共"), std::string::npos) << zt.out;
  auto zj = Json(zero.Find({}).out);
  EXPECT_EQ(zj.get("data")->get("total")->number(), 0);
  EXPECT_EQ(zj.get("metadata")->get("total"), nullptr);
}

TEST(DataFind, SchemaAndBadJson) {
  Rig rig;
  auto s = rig.env.Run({"data", "find", "--schema"});
  EXPECT_EQ(s.exit_code, 0) << s.err;
  EXPECT_NE(s.out.find("\"data find\""), std::string::npos) << s.out;
  EXPECT_NE(s.out.find("\"workflow\""), std::string::npos) << s.out;
  // Unparsable JSON exits with 7, unlike a bad criterion value, which exits with 2.
  auto bad = rig.Find({"--json", "{bad"});
  EXPECT_EQ(bad.exit_code, 7);
  EXPECT_NE(bad.out.find("JSON 入参解析失败: invalid JSON input: "), std::string::npos) << bad.out;
  // Covers both runs above: neither the schema nor the failed parse reached the platform.
  EXPECT_EQ(rig.fp.Requests().size(), 0u);
}

}  // namespace
