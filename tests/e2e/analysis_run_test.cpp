// vorn analysis run against the fake platform: the submission body, the
// enciphered lines, the checks before any request, the mount question.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "jsonv/json.h"
#include "support/fake_platform.h"
#include "support/openssl_cli.h"
#include "support/session_fixture.h"
#include "support/vorn_process.h"

namespace {

using fake::Answer;
using Strings = std::vector<std::string>;
using ::testing::HasSubstr;

constexpr const char* kProject = "/api/project/vornProject/getDetailByCode";
constexpr const char* kCatalogue = "/mirabook/api/workspace/get/resource/cfg";
constexpr const char* kWorkspace = "/mirabook/api/vorn_claw/get_workspace";
constexpr const char* kMeta = "/api/data/file/meta/query";
constexpr const char* kRun = "/mirabook/api/vorn/task/run";
constexpr const char* kPassphrase = "abcdefghij";

// The first two machines differ in letter case alone. Requests for vf=32g,num_proc=8 must pick 101
// although 100 comes first, so a match that ignored case would show up. Ids come both as numbers
// and as text.
const char* const kCatalogueBody =
    R"({"code":0,"data":[{"id":100,"model_value":"8C 32G"},{"id":101,"model_value":"8c 32g"},)"
    R"({"id":"g1","model_value":"L4*1 8c 32g"}]})";
// Two sub-tasks, so that reporting the first id can be told from reporting the last or all of
// them.
const char* const kRunBody = R"({"code":0,"data":{"subTasks":[{"taskId":"T1"},{"taskId":"T2"}]}})";

// A fake platform and a signed-in environment in project P1, with the passphrase for enciphering
// command lines already set. A test makes one, registers the answers it needs, calls Run, and then
// reads back what was submitted.
struct Rig {
  explicit Rig(fake::Options opts = {}) : fp(opts) {
    env.WriteConfig(testsupport::SessionConfig(
        {.base_url = fp.BaseURL(), .extra = "history_enabled: false\nlang: en\ncurrent_project: P1\n"}));
    env.SetEnv("VORN_SHELL_PASSPHRASE", kPassphrase);
  }

  // The look-ups answering as a project "Proj" with workspace W1 would.
  void Lookups(const std::string& resource_type = "6", const std::string& catalogue = kCatalogueBody) {
    // The rules match on the query as well as the path, so a request with another project code or
    // resource type gets no look-up answer. Tests pass resource type 7 where -l names a gpu and
    // keep 6 elsewhere.
    fp.AddRule({.method = "GET", .path = kProject, .query = {{"code", "P1"}},
                .answers = {Answer::Json(R"({"code":0,"data":{"name":"Proj","id":3}})")}});
    fp.AddRule({.method = "GET", .path = kCatalogue,
                .query = {{"search_type", "2"}, {"resource_type", resource_type}, {"task_type", "offline"}},
                .answers = {Answer::Json(catalogue)}});
    fp.On("POST", kWorkspace, Answer::Json(R"({"code":0,"data":{"workspace_id":"W1"}})"));
  }

  // The text in `in` goes to the command's standard input, where the mount question reads its
  // answer.
  testsupport::RunResult Run(Strings args, const std::string& in = "") {
    args.insert(args.begin(), {"analysis", "run"});
    return env.Run(args, in);
  }

  // The last submission's body.
  jsonv::Value SentBody() {
    const auto requests = fp.Requests();
    // Searched from the newest back, so after several runs in one test the body of the latest
    // submission is returned.
    for (auto r = requests.rbegin(); r != requests.rend(); ++r) {
      if (r->path == kRun) {
        auto v = jsonv::Parse(r->body);
        EXPECT_TRUE(v.has_value()) << r->body;
        return v ? *v : jsonv::Value();
      }
    }
    ADD_FAILURE() << "no submission";
    return {};
  }

  Strings Paths() const {
    Strings out;
    // The query is left out, so a list of these shows which endpoints were called and in what
    // order.
    for (const auto& r : fp.Requests()) out.push_back(r.method + " " + r.path);
    return out;
  }

  fake::FakePlatform fp;
  testsupport::VornEnv env;
};

std::string Compact(const jsonv::Value& v) { return jsonv::Write(v, {.indent = false, .escape_html = false}); }

// The body without its two varying members.
std::string FixedPart(jsonv::Value body) {
  // Taken by value, so the caller's body keeps both members for its own checks. The lines differ
  // by their salt and the default name by its digits, and neither could be compared with a fixed
  // text.
  body.as_object().erase("shells");
  body.as_object().erase("taskName");
  return Compact(body);
}

// Undoes the enciphering with the OpenSSL helper, so the lines are proved readable by a tool other
// than the command itself.
std::string Decipher(const std::string& text) { return testsupport::OpenSSLDecipher(kPassphrase, text); }

Strings Shells(const jsonv::Value& body) {
  Strings out;
  const jsonv::Value* shells = body.get("shells");
  EXPECT_TRUE(shells != nullptr && shells->is_array()) << Compact(body);
  // The expectation above records a failure but does not return, so the same condition is tested
  // again before the array is read.
  if (shells == nullptr || !shells->is_array()) return out;
  for (const auto& s : shells->as_array()) out.push_back(s.as_string());
  return out;
}

TEST(AnalysisRun, SubmitsTheBodyAndReportsTheFirstSubTask) {
  Rig rig;
  rig.Lookups();
  rig.fp.On("POST", kRun, Answer::Json(kRunBody));
  // Two equal lines with an empty one between them test both the dropping of empty values and the
  // salting. --debug makes the command talkative, which gives the passphrase check below something
  // to search.
  auto r = rig.Run({"-i", "echo hi", "-i", "", "-i", "echo hi", "-l", "vf=32g,num_proc=8", "--image", "img:1",
                    "--debug"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "+--------+---+\n|TASK_ID |T1 |\n+--------+---+\n");
  EXPECT_THAT(r.err, ::testing::Not(HasSubstr(kPassphrase)));
  // The project, the machine and the workspace all have to be known before the body can be built,
  // so the submission comes last.
  EXPECT_EQ(rig.Paths(), (Strings{"GET " + std::string(kProject), "GET " + std::string(kCatalogue),
                                  "POST " + std::string(kWorkspace), "POST " + std::string(kRun)}));

  jsonv::Value body = rig.SentBody();
  // What the flags leave open is filled in: the default output path, resource type 6, and the
  // machine's id sent as text although the catalogue gives the number 101.
  EXPECT_EQ(FixedPart(body),
            R"({"computingNameTemp":"8c 32g","csFileNmme":"","fileParams":[],"imageId":"img:1","projectId":"P1",)"
            R"("projectName":"Proj","resource_id":"101","resource_type":"6","seting":"0","taskType":"2",)"
            R"("virtualPath":"/Files/ResultData/Notebook","workspaceId":"W1"})");
  // Without -n the name is the project's name, a dash and 14 digits.
  EXPECT_TRUE(std::regex_match(body.get("taskName")->as_string(), std::regex("Proj-[0-9]{14}")))
      << body.get("taskName")->as_string();
  Strings shells = Shells(body);
  ASSERT_EQ(shells.size(), 2u);  // the empty -i value is no line
  EXPECT_NE(shells[0], shells[1]);  // a fresh salt per line
  for (const auto& s : shells) {
    EXPECT_EQ(s.rfind("U2FsdGVkX1", 0), 0u) << s;
    EXPECT_EQ(Decipher(s), "echo hi");
  }
  const auto run_request = rig.fp.Requests().back();
  EXPECT_EQ(run_request.Header("X-Domain-Code"), "P1");

  r = rig.Run({"-l", "vf=32g,num_proc=8", "--image", "img:1", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  auto envelope = jsonv::Parse(r.out);
  ASSERT_TRUE(envelope.has_value()) << r.out;
  EXPECT_EQ(Compact(*envelope->get("data")), R"({"task_id":"T1"})");
  EXPECT_EQ(envelope->get("message")->as_string(), "success");
  EXPECT_EQ(Compact(*rig.SentBody().get("shells")), "[]");  // no line needs no cipher, and is never null
}

TEST(AnalysisRun, LinesFromAFileWithNameOutputPathAndGpu) {
  Rig rig;
  rig.Lookups("7");
  rig.fp.On("POST", kRun, Answer::Json(kRunBody));
  const std::string file = (rig.env.home() / "task.sh").string();
  // Mixed line ends on purpose. "echo a" loses its carriage return, the empty line is dropped, and
  // "  \r\r" loses both carriage returns but keeps its two blanks, so it still counts as a line.
  // The temporary stream is closed at the end of this statement, before the command reads the
  // file.
  std::ofstream(file) << "echo a\r\n\r\n  \r\r\necho 你好\n";
  // An empty -i value beside -p is no conflict.
  auto r = rig.Run({"-i", "", "-p", file, "-l", " gpu=L4, vf=32g ,num_proc=8", "--image", "img", "-n", "my task",
                    "-o", "  /Files/out  "});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  jsonv::Value body = rig.SentBody();
  EXPECT_EQ(body.get("taskName")->as_string(), "my task");
  EXPECT_EQ(body.get("virtualPath")->as_string(), "/Files/out");
  EXPECT_EQ(body.get("resource_type")->as_string(), "7");
  EXPECT_EQ(body.get("resource_id")->as_string(), "g1");
  EXPECT_EQ(body.get("computingNameTemp")->as_string(), "L4*1 8c 32g");
  Strings shells = Shells(body);
  Strings lines;
  for (const auto& s : shells) lines.push_back(Decipher(s));
  EXPECT_EQ(lines, (Strings{"echo a", "  ", "echo 你好"}));
}

TEST(AnalysisRun, SubmissionGoesOutOnceWhenTheServerHangsUp) {
  // Connections are kept open so that the submission may travel on one used before, the situation
  // in which an HTTP client is tempted to send a request again.
  fake::Options keep_alive = fake::Options::Raw();
  keep_alive.keep_alive = true;
  Rig rig(keep_alive);
  rig.Lookups();
  Answer hang_up;
  hang_up.misbehave = fake::Misbehave::CloseBeforeAnswer;
  rig.fp.On("POST", kRun, hang_up);
  auto r = rig.Run({"-i", "echo hi", "-l", "vf=32g,num_proc=8", "--image", "img", "--output", "json"});
  EXPECT_EQ(r.exit_code, 8) << r.out << r.err;
  // A repeated submission could start the task twice, so losing the connection must end in an
  // error (exit code 8) and not in a second attempt.
  EXPECT_EQ(rig.fp.Count("POST", kRun), 1u);
}

// A command file of 16 MiB of one-character lines, in a bounded address
// space (the sanitizers' runtime needs far more of it): far more lines than
// tasks one submission takes, refused with a clear error before any request.
TEST(AnalysisRun, HugeCommandFileInABoundedAddressSpace) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "address space limits do not suit the sanitizers";
#endif
  Rig rig;
  std::string lines;
  lines.reserve(size_t{16} << 20);
  while (lines.size() < (size_t{16} << 20)) lines += "a\n";
  const std::string path = (rig.env.home() / "lines.sh").string();
  {
    // The inner block closes the stream, so the whole file is on disk before the command starts.
    std::ofstream out(path, std::ios::binary);
    out << lines;
  }
  // The address space is held to 1 GiB, so storing every line as a separate string before counting
  // could run out of memory.
  auto r = rig.env.Run({"analysis", "run", "-p", path, "-l", "vf=32g,num_proc=8", "--image", "img:1", "--output",
                        "json"},
                       "", testsupport::kRunLimit, {}, {.address_space_limit = uint64_t{1} << 30});
  ASSERT_EQ(r.exit_code, 1) << r.out << r.err;
  auto envelope = jsonv::Parse(r.out);
  ASSERT_TRUE(envelope.has_value()) << r.out;
  EXPECT_EQ(envelope->get("data")->get("error")->as_string(), path + " 行数超过上限 100000");
  EXPECT_TRUE(rig.fp.Requests().empty());
}

TEST(AnalysisRun, Failures) {
  // Each case names the flags, the expected error and how far the run gets. Missing flags, bad
  // files, bad output paths and a missing passphrase are found before any request. A wrong -l
  // value or an unknown machine shows up after the look-ups, and a submission without a first task
  // id after the answer.
  struct Case {
    const char* name;
    Strings args;
    std::string error;  // after "Error: Task run failed: "
    std::string catalogue = kCatalogueBody;
    std::string run_answer = "";  // the submission's answer; no submission when empty
    bool lookups = false;         // whether any request goes out
    bool passphrase = true;
  } cases[] = {
      {"no -l", {"-i", "x", "--image", "i"}, "-l 必填"},
      {"no image", {"-i", "x", "-l", "vf=1g,num_proc=1"}, "--image 必填"},
      {"-i and -p", {"-i", "x", "-p", "/etc/hostname", "-l", "vf=1g,num_proc=1", "--image", "i"},
       "-i/--input 和 -p/--path 不能同时使用"},
      {"unreadable file", {"-p", "/nonexistent", "-l", "vf=1g,num_proc=1", "--image", "i"},
       "/nonexistent 文件不存在"},
      {"folder as file", {"-p", "/tmp", "-l", "vf=1g,num_proc=1", "--image", "i"}, "/tmp 文件不存在"},
      {"blank output path", {"-o", "   ", "-l", "vf=1g,num_proc=1", "--image", "i"}, "路径无效，输出路径不能为空"},
      {"colon in output path", {"-o", "/Files/a:b", "-l", "vf=1g,num_proc=1", "--image", "i"},
       "路径无效，输出路径包含非法字符"},
      {"no passphrase", {"-i", "echo hi", "-l", "vf=1g,num_proc=1", "--image", "i"},
       "脚本加密失败: VORN_SHELL_PASSPHRASE is not set", kCatalogueBody, "", false, false},
      {"no memory size", {"-l", "vf=g,num_proc=8", "--image", "i"}, "-l 参数缺少 num_proc 或 vf", kCatalogueBody, "",
       true},
      {"no matching machine", {"-l", "vf=32g,num_proc=8", "--image", "i"},
       "匹配不到计算资源 vf=32g,num_proc=8\n可选择以下机型：\n8C 32G\n4c 16g",
       R"({"code":0,"data":[{"id":1,"model_value":"8C 32G"},{"id":2,"model_value":"4c 16g"}]})", "", true},
      {"undecodable catalogue", {"-l", "vf=32g,num_proc=8", "--image", "i"},
       "unmarshal resource cfg: cannot unmarshal object into a list of resource configurations", R"({"code":0,"data":{}})",
       "", true},
      {"empty data", {"-l", "vf=32g,num_proc=8", "--image", "i"}, "未返回任务ID", kCatalogueBody,
       R"({"code":0,"data":null})", true},
      {"no sub-task", {"-l", "vf=32g,num_proc=8", "--image", "i"}, "未返回任务ID", kCatalogueBody,
       R"({"code":0,"data":{"subTasks":[]}})", true},
      {"empty first id", {"-l", "vf=32g,num_proc=8", "--image", "i"}, "未返回任务ID", kCatalogueBody,
       R"({"code":0,"data":{"subTasks":[{"taskId":""},{"taskId":"T2"}]}})", true},
  };
  for (const auto& c : cases) {
    // A new Rig for every case, so the request count below starts from zero.
    Rig rig;
    // Overrides the passphrase the Rig has set.
    if (!c.passphrase) rig.env.SetEnv("VORN_SHELL_PASSPHRASE", "");
    if (c.lookups) rig.Lookups("6", c.catalogue);
    if (!c.run_answer.empty()) rig.fp.On("POST", kRun, Answer::Json(c.run_answer));
    auto r = rig.Run(c.args);
    EXPECT_EQ(r.exit_code, 1) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.name;
    // A message's line feeds stay: the machines are listed one a line.
    EXPECT_EQ(r.err, "Error: Task run failed: " + c.error + "\nbusiness_code: 81201\nhint: Try again\n") << c.name;
    // No rules were registered for these cases, and the count proves that the checks are made
    // without asking the platform.
    if (!c.lookups) {
      EXPECT_EQ(rig.fp.Requests().size(), 0u) << c.name;
    }
  }
}

TEST(AnalysisRun, NoProjectAndSchema) {
  Rig rig;
  // Writes the config again without current_project, so the run fails on the missing project
  // before looking at its flags' values.
  rig.env.WriteConfig(testsupport::SessionConfig({.base_url = rig.fp.BaseURL(), .extra = "history_enabled: false\n"}));
  auto r = rig.Run({"-l", "vf=1g,num_proc=1", "--image", "i"});
  EXPECT_EQ(r.exit_code, 2) << r.err;
  EXPECT_THAT(r.err, HasSubstr("business_code: 41102\n"));

  // The schema is printed even with no project selected, and neither run sends a request.
  r = rig.Run({"--schema"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("\"command\": \"analysis run\""));
  EXPECT_EQ(rig.fp.Requests().size(), 0u);
}

TEST(AnalysisRun, MissingMountsAsk) {
  // Blanks around the paths and the comma at the end must not matter. Each path is split at its
  // last slash, so "/Files/a/x.gef" is asked for as folder /Files/a and name x.gef.
  const Strings mount_args = {"-l", "vf=32g,num_proc=8", "--image", "i", "-m", " /Files/a/x.gef , /Files/b/y.gef,"};
  // Folders and names go out as two separate lists, so the answer may hold pairs nobody asked for.
  // Here y.gef is found in /Files/a while /Files/b/y.gef was wanted, and it has to count as
  // missing.
  const char* const records =
      R"({"code":0,"data":{"records":[{"menuPath":"/Files/a","searchName":"x.gef","id":"9","dataType":1,)"
      R"("taskId":null,"projectId":"P1","name":"x.gef","path":null,"wfName":"w"},)"
      R"({"menuPath":"/Files/a","searchName":"y.gef","id":"10"}]}})";
  // The mount as it must be submitted: the number 1 becomes the text "1" and null becomes empty
  // text.
  const std::string item =
      R"([{"dataType":"1","id":"9","menuPath":"/Files/a","name":"x.gef","projectId":"P1","resultPath":"",)"
      R"("taskId":"","wfName":"w"}])";
  const std::string prompt = "是否继续投递？继续y 退出q";
  // The answer is trimmed and its case ignored, so " Y " goes on. A single unknown word asks
  // again, while q, several words, an empty line or the end of the input stop the run.
  struct Case {
    std::string answer;
    bool goes_on;
    int prompts;
  } cases[] = {
      {"y\n", true, 1}, {" Y \n", true, 1}, {"q\n", false, 1},  {"Q\n", false, 1}, {"maybe\ny\n", true, 2},
      {"y n\n", false, 1}, {"\n", false, 1}, {"", false, 1},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.Lookups();
    rig.fp.On("POST", kMeta, Answer::Json(records));
    rig.fp.On("POST", kRun, Answer::Json(kRunBody));
    // A run that goes on asks for JSON: the questions stay off standard output.
    Strings args = mount_args;
    if (c.goes_on) args.insert(args.end(), {"--output", "json"});
    auto r = rig.Run(args, c.answer);

    std::string err = "不存在/Files/b/y.gef\n不存在\n";
    // The question ends without a line feed, so two questions stand side by side and an error
    // follows on the same line.
    for (int i = 0; i < c.prompts; ++i) err += prompt;
    if (!c.goes_on) err += "Error: Task run failed: /Files/b/y.gef  文件不存在\nbusiness_code: 81201\nhint: Try again\n";
    EXPECT_EQ(r.err, err) << c.answer;
    // Index 3, because the project, catalogue and workspace look-ups come before the mount query.
    const auto meta = rig.fp.Requests().at(3);
    ASSERT_EQ(meta.path, kMeta);
    EXPECT_EQ(meta.body, R"({"menuPathList":["/Files/a","/Files/b"],"projectId":"P1",)"
                         R"("searchNameList":["x.gef","y.gef"],"subnet":"hpc","zone":""})");
    if (!c.goes_on) {
      // Declining is an error for the caller, and nothing may have been submitted by then.
      EXPECT_EQ(r.exit_code, 1) << c.answer;
      EXPECT_EQ(rig.fp.Count("POST", kRun), 0u);
      continue;
    }
    ASSERT_EQ(r.exit_code, 0) << c.answer << r.err;
    ASSERT_TRUE(jsonv::Parse(r.out).has_value()) << r.out;  // standard output holds the JSON alone
    // The run goes on with the mount that was found; the missing one is left out.
    EXPECT_EQ(Compact(*rig.SentBody().get("mountList")), item);
  }
}

TEST(AnalysisRun, MountsAllFoundOrNoneFound) {
  Rig rig;
  rig.Lookups();
  rig.fp.OnSequence("POST", kMeta,
                    {Answer::Json(R"({"code":0,"data":{"records":[{"menuPath":"/F","searchName":"a"}]}})"),
                     Answer::Json(R"({"code":0,"data":{"records":[]}})")});
  rig.fp.On("POST", kRun, Answer::Json(kRunBody));
  auto r = rig.Run({"-l", "vf=32g,num_proc=8", "--image", "i", "-m", "/F/a"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // With every mount found there is no question, so the run needs nothing on standard input.
  EXPECT_EQ(r.err, "");  // nothing asked
  EXPECT_EQ(rig.SentBody().get("mountList")->as_array().size(), 1u);

  rig.fp.Reset();
  // Reset also dropped the look-up rules, so they are registered again before the second run.
  rig.Lookups();
  rig.fp.On("POST", kMeta, Answer::Json(R"({"code":0,"data":{"records":[]}})"));
  rig.fp.On("POST", kRun, Answer::Json(kRunBody));
  // Nothing is found this time, so the question comes up and the "y" lets the run continue without
  // mounts.
  r = rig.Run({"-l", "vf=32g,num_proc=8", "--image", "i", "-m", "/F/a"}, "y\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(rig.SentBody().get("mountList"), nullptr);  // left out when nothing was found
}

}  // namespace
