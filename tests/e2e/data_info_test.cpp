// `vorn data info` end to end against the fake platform.
#include <gtest/gtest.h>

#include "data_session.h"

namespace {

using datatest::Json;
using datatest::kMetaQuery;
using fake::Answer;

// The size and the two flags come as strings, and unknownKey stands for a key the record does not
// know, which must not reach the output.
const char* kFile =
    R"({"code":0,"data":{"total":1,"records":[{"id":"f1","name":"s.fq","dataType":0,"fileSize":"2048",)"
    R"("createTime":"2024-01-01 00:00:00","creator":"bob","menuPath":"/Files/raw","sampleId":"E1","sampleNum":"N1",)"
    R"("isMicroscopeFile":"1","trackCrossQcPassFlag":"0","q30":"91.5","processId":"wgs","unknownKey":"x"}]}})";

// The directory has a menuName but no name, and its menuPath ends in a slash, so the view has to
// join the two without doubling it.
const char* kDir =
    R"({"code":0,"data":{"records":[{"id":"d1","menuName":"raw","dataType":1,"menuPath":"/Files/",)"
    R"("menuLabel":"a,b"}]}})";

const char* kNone = R"({"code":0,"data":{"records":[],"total":0}})";

// The answer comes first and the cwd second, the reverse of the order in the find and ls tests.
// Both are strings, so swapped arguments would still compile.
struct Rig {
  testsupport::VornEnv env;
  fake::FakePlatform fp;
  explicit Rig(const std::string& answer = kFile, const std::string& cwd = "/Files") {
    datatest::WriteSession(env, fp, cwd);
    fp.On("POST", kMetaQuery, Answer::Json(answer));
  }
  testsupport::RunResult Info(std::vector<std::string> extra, const char* format = "table") {
    std::vector<std::string> args = {"data", "info", "--output", format};
    args.insert(args.end(), extra.begin(), extra.end());
    return env.Run(args);
  }
};

// Splits at newlines and leaves them out. Text after the last newline is lost, so a line counts
// only if it is terminated.
std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  for (size_t p = 0, q; (q = s.find('\n', p)) != std::string::npos; p = q + 1) out.push_back(s.substr(p, q - p));
  return out;
}

// The path is resolved against the cwd and then cut at its last slash: "raw/s.fq" in /Files
// becomes menuPath "/Files/raw" and searchName "s.fq". The precise query and the limit of 1 ask
// for that single entry.
TEST(DataInfo, FileViewAndExactLookup) {
  Rig rig;
  auto r = rig.Info({"-p", "raw/s.fq"});
  ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
  auto reqs = rig.fp.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  // Compared as text. Unlike the body of data find, these keys are not sorted by name, so a change
  // in their order fails here.
  EXPECT_EQ(reqs[0].body,
            R"({"projectId":"P1","zone":"bj","recursion":0,"menuPath":"/Files/raw","searchName":"s.fq",)"
            R"("preciseQuery":1,"status":0,"delFlag":0})");
  EXPECT_EQ(reqs[0].raw_query, "limit=1&page=1");
  EXPECT_EQ(reqs[0].Header("X-Domain-Code"), "P1");
  auto lines = Lines(r.out);
  // Fields without a value still print their label, as the last line shows, so the count holds
  // however few keys the answer fills. Adding a field to the view changes this number.
  ASSERT_EQ(lines.size(), 65u) << r.out;
  EXPECT_EQ(lines[0], "文件名称：s.fq");
  EXPECT_EQ(lines[1], "实体ID：E1");
  EXPECT_EQ(lines[3], "样本信息");
  EXPECT_EQ(lines[4], "样本编号：N1");
  EXPECT_NE(r.out.find("\nQ30(%)：91.5\n"), std::string::npos);
  // The two flags are rendered differently: "1" in this one becomes a Chinese yes, while "0" in
  // the next one becomes the word False.
  EXPECT_NE(r.out.find("\n是否用于分析：是\n"), std::string::npos);
  EXPECT_NE(r.out.find("\nTrackCrossQCPassFlag：False\n"), std::string::npos);
  EXPECT_NE(r.out.find("\n流程名称：wgs\n"), std::string::npos);
  EXPECT_NE(r.out.find("\n创建人：bob\n"), std::string::npos);
  EXPECT_EQ(lines.back(), "备注：");
  EXPECT_EQ(r.out.find("2048"), std::string::npos) << "the size is not part of the view";
}

TEST(DataInfo, DirectoryView) {
  Rig rig(kDir);
  auto r = rig.Info({"-p", "/Files/raw/"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The slash at the end of the requested path does not matter, "/Files/" and "raw" join with a
  // single slash, and the comma in the label turns into two spaces.
  EXPECT_EQ(r.out, "文件夹名称：raw\n文件夹路径：/Files/raw\n文件夹标签：a  b\n");
  auto body = Json(rig.fp.Requests().at(0).body);
  EXPECT_EQ(body.get("dataType"), nullptr) << "files and directories both match";
  EXPECT_EQ(body.get("searchName")->as_string(), "raw");
}

// Text keys differ when absent: some, such as parentId, appear as empty strings, while others are
// left out. The string "2048" becomes a number, but the flags stay strings. The check searches the
// raw output because key order and layout are part of it.
TEST(DataInfo, JsonIsTheWholeRecord) {
  Rig rig;
  auto r = rig.Info({"-p", "/Files/raw/s.fq"}, "json");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto env = Json(r.out);
  // The record keeps its own key order; absent optional keys are left out.
  EXPECT_NE(r.out.find(R"("data": {
    "id": "f1",
    "parentId": "",
    "name": "s.fq",
    "menuName": "",
    "searchName": "",
    "dataType": 0,
    "fileSize": 2048,
    "createTime": "2024-01-01 00:00:00",
    "creator": "bob",
    "path": "",
    "menuPath": "/Files/raw",
    "systemType": "",
    "sampleId": "E1",
    "sampleNum": "N1",
    "q30": "91.5",
    "isMicroscopeFile": "1",
    "trackCrossQcPassFlag": "0",
    "processId": "wgs"
  },)"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(env.get("exit_code")->number(), 0);
  EXPECT_EQ(env.get("message")->as_string(), "success");

  auto n = rig.Info({"-p", "/Files/raw/s.fq"}, "ndjson");
  auto lines = Lines(n.out);
  ASSERT_EQ(lines.size(), 2u) << n.out;
  // Here the record is the line itself, with no data wrapper around it as in the ndjson lines of
  // find and ls.
  EXPECT_EQ(Json(lines[0]).get("id")->as_string(), "f1") << n.out;
  EXPECT_EQ(jsonv::Write(*Json(lines[1]).get("summary")), R"({"failed":0,"success":1,"total":1})");
}

// An ill-formed name shows with U+FFFD in its place instead of failing the
// look-up; so do other ill-formed texts of the record.
TEST(DataInfo, IllFormedNamesReadAsReplacementCharacters) {
  for (const auto& c : datatest::IllFormedNames()) {
    Rig rig(R"({"code":0,"data":{"total":1,"records":[{"id":"f1","name":")" + c.sent +
            R"(","dataType":0,"menuPath":"/Files/raw","creator":")" "b\xf6" "b" R"(","memo":"\ud800\u0041"}]}})");
    auto j = rig.Info({"-p", "/Files/raw/s.fq"}, "json");
    ASSERT_EQ(j.exit_code, 0) << c.what << j.out << j.err;
    // The parsed value needs a name of its own, since data points into it and is used further
    // down.
    const jsonv::Value env = Json(j.out);
    const jsonv::Value* data = env.get("data");
    ASSERT_TRUE(data && data->is_object()) << j.out;
    EXPECT_EQ(data->get("name")->as_string(), c.shown) << c.what;
    // EF BF BD is U+FFFD in UTF-8. The single bad byte gives one replacement character, and the
    // letters on both sides survive.
    EXPECT_EQ(data->get("creator")->as_string(), "b\xEF\xBF\xBD" "b") << c.what;
    EXPECT_EQ(data->get("memo")->as_string(), "\xEF\xBF\xBD" "A") << c.what;
    auto t = rig.Info({"-p", "/Files/raw/s.fq"});
    ASSERT_EQ(t.exit_code, 0) << c.what << t.err;
    auto lines = Lines(t.out);
    ASSERT_FALSE(lines.empty()) << t.out;
    EXPECT_EQ(lines[0], "文件名称：" + c.shown) << c.what;
  }
}

// A missing entry is no error for the shell: the process exits with 0 and standard error stays
// empty. Scripts that need to tell have to read the envelope, whose exit_code is 5 with null data
// and a null error.
TEST(DataInfo, NotFoundIsASoftOutcome) {
  Rig rig(kNone);
  auto t = rig.Info({"-p", "gone.txt"});
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_EQ(t.out, "No such file or directory\n");
  EXPECT_EQ(t.err, "");

  auto j = rig.Info({"-p", "gone.txt"}, "json");
  EXPECT_EQ(j.exit_code, 0);
  auto env = Json(j.out);
  EXPECT_TRUE(env.get("data")->is_null()) << j.out;
  EXPECT_EQ(env.get("exit_code")->number(), 5);
  EXPECT_EQ(env.get("message")->as_string(), "file or directory does not exist");
  EXPECT_TRUE(env.get("error")->is_null());

  auto n = rig.Info({"-p", "gone.txt"}, "ndjson");
  EXPECT_EQ(n.exit_code, 0);
  auto lines = Lines(n.out);
  ASSERT_EQ(lines.size(), 2u) << n.out;
  EXPECT_EQ(lines[0], "null");
  // In ndjson the miss is a null line, and the summary counts it as one failed item.
  EXPECT_EQ(jsonv::Write(*Json(lines[1]).get("summary")), R"({"failed":1,"success":0,"total":1})");
}

// Both "/" and ".." from /Files end up at /Files itself, whose parent is empty, so menuPath is
// left out of the body. An empty -p counts as not given and lets the JSON path through, which is
// resolved against the cwd like a flag. The canned record has nothing to do with the paths asked
// for, so the checks look at the request alone.
TEST(DataInfo, PathSources) {
  struct Case {
    std::vector<std::string> flags;
    const char* cwd;
    const char* menu_path;  // null: left out of the body (empty)
    const char* name;
  } cases[] = {
      {{"-p", "/"}, "/Files", nullptr, "Files"},
      {{"-p", ".."}, "/Files", nullptr, "Files"},
      {{"-p", "b/c.txt"}, "/Files/a", "/Files/a/b", "c.txt"},
      {{"--path", "/Files/x/y.txt"}, "/Files/a", "/Files/x", "y.txt"},
      {{"-p", "/Files/f.txt", "--json", R"({"path":"/Files/j.txt"})"}, "/Files", "/Files", "f.txt"},
      {{"--json", R"({"path":"/Files/j.txt"})"}, "/Files", "/Files", "j.txt"},
      {{"-p", "", "--json", R"({"path":"j.txt"})"}, "/Files/a", "/Files/a", "j.txt"},
  };
  for (const auto& c : cases) {
    Rig rig(kFile, c.cwd);
    auto r = rig.Info(c.flags, "json");
    ASSERT_EQ(r.exit_code, 0) << c.flags.back() << r.err << r.out;
    auto body = Json(rig.fp.Requests().at(0).body);
    const jsonv::Value* mp = body.get("menuPath");
    if (c.menu_path) {
      ASSERT_TRUE(mp) << c.flags.back();
      EXPECT_EQ(mp->as_string(), c.menu_path) << c.flags.back();
    } else {
      EXPECT_EQ(mp, nullptr) << c.flags.back();
    }
    EXPECT_EQ(body.get("searchName")->as_string(), c.name) << c.flags.back();
  }
}

// Exit codes tell the stages apart: 1 for a command line that does not parse, reported on standard
// error, 2 for a missing path and 7 for unparsable JSON. A JSON path that is empty or not a string
// counts as missing. None of them sends a request.
TEST(DataInfo, ArgumentErrors) {
  struct Case {
    std::vector<std::string> args;
    int exit;
    const char* out;  // in the JSON error output
    const char* err;  // on standard error
  } cases[] = {
      {{"data", "info", "--output", "json"}, 2, R"("error": "-p/--path is required")", nullptr},
      {{"data", "info", "--output", "json", "--json", R"({"path":7})"}, 2, "\"business_code\": 10501", nullptr},
      {{"data", "info", "--output", "json", "--json", R"({"path":""})"}, 2, "\"business_code\": 10501", nullptr},
      {{"data", "info", "--output", "json", "--json", "{bad"}, 7, "JSON 入参解析失败: invalid JSON input: ", nullptr},
      {{"data", "info", "x.txt"}, 1, nullptr, R"(unknown command "x.txt" for "vorn data info")"},
      {{"data", "info", "--id", "f1"}, 1, nullptr, "--id"},
  };
  for (const auto& c : cases) {
    Rig rig;
    // The cases hold whole command lines, because the last two must run without an output format.
    auto r = rig.env.Run(c.args);
    EXPECT_EQ(r.exit_code, c.exit) << c.args.back() << r.out << r.err;
    if (c.out) {
      EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    }
    if (c.err) {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    EXPECT_EQ(rig.fp.Requests().size(), 0u) << c.args.back();
  }
}

// Failures keep their own codes here: a 401 gives 60099 with exit code 3, and an undecodable
// record gives 99999 with exit code 7. Data ls wraps both kinds as 10305.
TEST(DataInfo, LookupFailuresPassThrough) {
  struct Case {
    Answer answer;
    int code;
    int exit;
  } cases[] = {
      {Answer::Json(R"({"code":0,"msg":""})", 401), 60099, 3},
      {Answer::Json(R"({"code":0,"data":{"records":[{"fileSize":"huge"}]}})"), 99999, 7},
  };
  for (const auto& c : cases) {
    Rig rig;
    // The constructor has already set the good answer for this query, so it is cleared before the
    // failing one is put in.
    rig.fp.Reset();
    rig.fp.On("POST", kMetaQuery, c.answer);
    auto r = rig.Info({"-p", "a"}, "json");
    EXPECT_EQ(r.exit_code, c.exit) << r.out;
    auto env = Json(r.out);
    ASSERT_TRUE(env.get("error") && env.get("error")->is_object()) << r.out;
    EXPECT_EQ(env.get("error")->get("detail")->get("business_code")->number(), c.code) << r.out;
  }
}

TEST(DataInfo, Schema) {
  Rig rig;
  auto s = rig.env.Run({"data", "info", "--schema"});
  EXPECT_EQ(s.exit_code, 0) << s.err;
  EXPECT_NE(s.out.find("\"data info\""), std::string::npos) << s.out;
  EXPECT_NE(s.out.find("\"[optional] File ID\""), std::string::npos) << s.out;
  // The schema is printed without asking the platform.
  EXPECT_EQ(rig.fp.Requests().size(), 0u);
}

}  // namespace
