// `vorn data push` end to end: the file push (paths only, rewritten into the
// workspace's storage path) and the table upload (a multipart form).
#include <gtest/gtest.h>

#include "data_session.h"
#include "support/temp_dir.h"
#include "transfer/push.h"

namespace {

using datatest::Json;
using fake::Answer;

// Runs the push command against a fake platform and compares exit codes, output and recorded
// requests. A file push takes two steps: it asks the workspace for a storage path template, then
// sends the list of rewritten paths. With -b or --table the command instead sends one multipart
// request holding the file's bytes. Rig writes the session before the command runs, and Serve has
// to be called first wherever a file push is expected to reach its second step.
constexpr const char* kWorkspace = "/mirabook/api/vorn_claw/get_workspace";
// The env_list stands beside data, not inside it. For project P1 and user alice the template
// becomes /storage/P1/alice.
constexpr const char* kStorage =
    R"({"code":0,"data":{"workspace_id":"w1"},)"
    R"("env_list":[{"name":"VORN_WORK_USER_PATH","value":"/storage/{project_id}/{username}"}]})";

struct Rig {
  testsupport::VornEnv env;
  fake::FakePlatform fp;
  explicit Rig(const std::string& user = "alice") {
    // The user goes into the config because file sources are accepted only below /work/ followed
    // by that name.
    datatest::WriteSession(env, fp, "/Files", "current_user: '" + user + "'\n");
  }
  void Serve(const std::string& workspace = kStorage, const std::string& push = R"({"code":0,"msg":"已提交"})") {
    fp.On("POST", kWorkspace, Answer::Json(workspace));
    fp.On("POST", transfer::kPushFilesPath, Answer::Json(push));
  }
  testsupport::RunResult Push(std::vector<std::string> args, const std::string& format = "json") {
    args.insert(args.begin(), {"data", "push"});
    // An empty format leaves the option out, so the command runs with its default output.
    if (!format.empty()) args.insert(args.end(), {"--output", format});
    return env.Run(args);
  }
};

TEST(DataPush, FilesSentAsStoragePaths) {
  Rig rig("alice@corp.com");
  rig.Serve();
  rig.fp.ExpectEveryRuleUsed();
  // Three entries become two: the blank after the comma is trimmed and the repeated y.fq is sent
  // once.
  auto r = rig.Push({"/work/alice@corp.com/d/x.txt, /work/alice@corp.com/y.fq,/work/alice@corp.com/y.fq",
                     "/Files/Result/test"});
  ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
  auto reqs = rig.fp.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  // The workspace request has to come first, because the paths in the second body are built from
  // its answer.
  EXPECT_EQ(reqs[0].body, R"({"project_id":"P1"})");
  EXPECT_EQ(reqs[1].body,
            R"({"srcFilePathList":["/storage/P1/alice/d/x.txt","/storage/P1/alice/y.fq"],"projectId":"P1",)"
            R"("menuPath":"/Files/Result/test","dataCategory":"sdk","sourceZone":"bj","targetZone":"bj",)"
            R"("sourceSubnet":"hpc"})");
  EXPECT_EQ(reqs[1].Header("X-Domain-Code"), "P1");
  auto env = Json(r.out);
  EXPECT_EQ(env.get("message")->as_string(), "已提交");
  EXPECT_EQ(jsonv::Write(*env.get("data")),
            R"({"srcFilePathList":["/storage/P1/alice/d/x.txt","/storage/P1/alice/y.fq"],"target":"/Files/Result/test"})");
  EXPECT_EQ(r.err, "");
}

TEST(DataPush, RefusedBeforeAnyRequest) {
  struct Case {
    std::string source;
    std::string dest;
    const char* error;
  } cases[] = {
      {"/tmp/x.txt", "/Files/R", "路径无效，输入/work/alice...格式路径的文件"},
      {"/work/alicebob/x", "/Files/R", "路径无效，输入/work/alice...格式路径的文件"},
      {"/work/alice/../bob/x", "/Files/R", "路径无效，输入/work/alice...格式路径的文件"},
      {"/work/alice/a,/work/bob/b", "/Files/R", "路径无效，输入/work/alice...格式路径的文件"},
      {"/work/alice/a", "/FilesX", "路径无效，输入/Files/...格式路径"},
      {"/work/alice/a", "Files/a", "路径无效，输入/Files/...格式路径"},
      {"/work/alice/a", "/Files/结果", "文件夹名称只支持字母、数字、\"_\"、\"-\"和\".\"，文件夹名称不能超过50个字符"},
      {"/work/alice/a", "/Files/" + std::string(51, 'x'),
       "文件夹名称只支持字母、数字、\"_\"、\"-\"和\".\"，文件夹名称不能超过50个字符"},
  };
  // One bad entry refuses the whole list, as with /work/bob/b after a good path. The name must
  // match as a full segment, so alicebob fails for alice, and a path that climbs out through ..
  // fails too. The 51 letters are one over the folder name limit.
  for (const auto& c : cases) {
    Rig rig;
    auto r = rig.Push({c.source, c.dest});
    EXPECT_EQ(r.exit_code, 7) << c.source << " " << c.dest;
    auto env = Json(r.out);
    EXPECT_EQ(env.get("error")->get("detail")->get("business_code")->number(), 2);
    EXPECT_EQ(env.get("data")->get("error")->as_string(), c.error) << c.source << " " << c.dest;
    EXPECT_TRUE(rig.fp.Requests().empty());
  }
}

TEST(DataPush, SkippedFilesStillSendTheList) {
  Rig rig;
  rig.Serve(kStorage, R"({"code":0,"msg":""})");
  // One character over the limit of 150.
  const std::string long_name(151, 'n');
  auto r = rig.Push({"/work/alice/run.sh,/work/alice/a b.txt,/work/alice/" + long_name, "/Files"}, "table");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Skipped files are reported on standard error in the order given. The second line has two
  // blanks in a row because the forbidden character it quotes is itself a blank.
  EXPECT_EQ(r.err, "不支持文件类型 .sh，已跳过/work/alice/run.sh\n"
                   "文件名不能包含  ，已跳过/work/alice/a b.txt\n"
                   "限制150个字符 " + long_name + "\n");
  EXPECT_EQ(r.out, "\n");  // the platform's empty message
  auto reqs = rig.fp.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  // All three files are skipped, yet the request still goes out with an empty array and the run
  // succeeds.
  EXPECT_NE(reqs[1].body.find(R"("srcFilePathList":[])"), std::string::npos) << reqs[1].body;
}

TEST(DataPush, MissingDestinationShowsUsage) {
  Rig rig;
  // Without a table flag a missing destination is not an error: the usage text goes to standard
  // error and the exit code stays 0.
  auto r = rig.Push({"/work/alice/a.txt"}, "");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with("\x1b[31mMissing parameter: dest\x1b[0m\nUsage:\n  vorn data push <src> [dest] [flags]\n"))
      << r.err;
  EXPECT_TRUE(r.err.ends_with("Print version information\n\n")) << r.err;
  EXPECT_TRUE(rig.fp.Requests().empty());
}

TEST(DataPush, WorkspaceWithoutStoragePath) {
  Rig rig;
  // The request itself succeeds here; the run fails because no storage path can be built without
  // the variable, and no answer for the push is prepared.
  rig.fp.On("POST", kWorkspace, Answer::Json(R"({"code":0,"data":{"workspace_id":"w1"},"env_list":[]})"));
  auto r = rig.Push({"/work/alice/a.txt", "/Files/R"});
  EXPECT_EQ(r.exit_code, 1);
  auto env = Json(r.out);
  EXPECT_EQ(env.get("error")->get("detail")->get("business_code")->number(), 81201);
  EXPECT_EQ(env.get("data")->get("error")->as_string(), "get_workspace 返回 VORN_WORK_USER_PATH 为空");
}

TEST(DataPush, ArgumentCount) {
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"a", "b", "c"}}) {
    Rig rig;
    auto r = rig.Push(args);
    EXPECT_EQ(r.exit_code, 7);
    auto env = Json(r.out);
    EXPECT_EQ(env.get("data")->get("error")->as_string(), "requires 1 or 2 arguments: <src> [dest]");
    EXPECT_EQ(env.get("data")->get("hint")->as_string(), "usage: vorn data push <src> [dest] [--table]");
  }
}

TEST(DataPush, TableUploadForm) {
  struct Case {
    std::vector<std::string> extra;  // after the source
    const char* msg;
    const char* name;
    const char* shown;
    std::string local = "data.csv";  // under a fresh folder
    std::string sent_name = "data.csv";
  } cases[] = {
      {{"-b"}, "上传完成", "data", "上传完成\n"},
      {{"my_table", "--table"}, "", "my_table", "上传成功\n"},
      // A file and folder named in other letters than ASCII are read and
      // sent under the file's own name.
      {{"-b"}, "上传完成", "样本 1", "上传完成\n", "表格 é/样本 1.csv", "样本 1.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.local);
    testsupport::TempDir dir;
    // The CRLF and LF line ends are mixed so that the comparison of the file part shows the bytes
    // are sent unchanged.
    const std::string file = dir.Write(c.local, "a,b\r\n1,2\n");
    Rig rig;
    rig.fp.On("POST", transfer::kPushTablePath,
              Answer::Json(std::string(R"({"code":0,"msg":")") + c.msg + "\"}"));
    std::vector<std::string> args = {file};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    auto r = rig.Push(args, "table");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // A non-empty server message is printed as it is; an empty one is replaced by a default text.
    EXPECT_EQ(r.out, c.shown);
    auto reqs = rig.fp.Requests();
    // A table upload needs no storage path, so there is no workspace request before it.
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_TRUE(reqs[0].Header("Content-Type").starts_with("multipart/form-data; boundary="));
    ASSERT_EQ(reqs[0].parts.size(), 3u);
    EXPECT_EQ(reqs[0].parts[0].name, "projectId");
    EXPECT_EQ(reqs[0].parts[0].data, "P1");
    EXPECT_EQ(reqs[0].parts[1].name, "name");
    // With -b alone the table is named after the file without its suffix, data.csv giving data; an
    // explicit my_table wins over that.
    EXPECT_EQ(reqs[0].parts[1].data, c.name);
    EXPECT_EQ(reqs[0].parts[2].name, "file");
    EXPECT_EQ(reqs[0].parts[2].filename, c.sent_name);
    EXPECT_EQ(reqs[0].parts[2].content_type, "application/octet-stream");
    EXPECT_EQ(reqs[0].parts[2].data, "a,b\r\n1,2\n");
    EXPECT_EQ(reqs[0].Header("X-Domain-Code"), "P1");
  }
}

TEST(DataPush, TableRefusals) {
  testsupport::TempDir dir;
  const std::string csv = dir.Write("t.csv", "x");
  // This is one existing file whose name has a comma. It gets past the existence check and is then
  // refused as more than one table, whereas x.csv joined to t.csv names no existing file and fails
  // earlier with 16011.
  const std::string comma = dir.Write("a.csv,b.csv", "x");
  const std::string missing = dir.Path("none.csv");
  const std::string folder = dir.Path("folder.csv");
  // A folder with a table suffix exists, so it fails only when it is read.
  std::filesystem::create_directories(folder);
  struct Case {
    std::vector<std::string> args;
    int code;
    int exit;
    std::string stderr_text;
  } cases[] = {
      {{missing, "-b"}, 16011, 5, "Error: Table file not found: 文件不存在 " + missing + "\nbusiness_code: 16011\n"},
      {{dir.Path("x.csv") + "," + csv, "-b"}, 16011, 5, ""},
      {{comma, "-b"}, 2, 7, "Error: Internal system error: 一次只能上传一个表格\nbusiness_code: 2\n"},
      {{csv, std::string(101, 'n'), "-b"}, 2, 7, ""},
      {{folder, "-b"}, 16011, 5,
       "Error: Table file not found: 读取表格失败: read " + folder + ": is a directory\nbusiness_code: 16011\n"},
  };
  for (const auto& c : cases) {
    Rig rig;
    auto r = rig.Push(c.args, "table");
    EXPECT_EQ(r.exit_code, c.exit) << c.args[0];
    EXPECT_TRUE(r.err.find("business_code: " + std::to_string(c.code) + "\n") != std::string::npos) << r.err;
    // Where no text is given, only the business code line is checked.
    if (!c.stderr_text.empty()) {
      EXPECT_EQ(r.err.substr(0, c.stderr_text.size()), c.stderr_text);
    }
    EXPECT_TRUE(rig.fp.Requests().empty());
  }
}

}  // namespace
