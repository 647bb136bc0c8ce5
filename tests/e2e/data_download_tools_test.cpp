// `vorn data download --type tosutil|obsutil|aws|mount` end to end: the
// command the platform writes, printed as it is, and the mount envelope.
#include <gtest/gtest.h>

#include "data_download_rig.h"

namespace {

using dltest::DataText;
using dltest::Json;
using fake::Answer;

constexpr const char* kCmds = "/api/data/file/getToolsDownloadCmds";

// A command line longer than any table column, with characters JSON escapes.
const std::string kLongCommand =
    "aws s3 cp s3://bucket-with-a-long-name/project/P001/Files/raw/ ./dl --recursive --exclude \"*.tmp\" --region cn";

// Returns the text with its quotes and escapes, so it is spliced into JSON without quotes around
// it: "*.tmp" in the command becomes \"*.tmp\".
std::string JsonText(const std::string& s) { return jsonv::Write(jsonv::Value(s)); }

struct ToolRig : dltest::Rig {
  // The raw-socket fake is needed because the command request is a GET that carries the records in
  // its body. Both look-ups are registered for every test, so a test that asks for one path leaves
  // a rule unused and must not demand that all are used.
  ToolRig() : dltest::Rig(fake::Options::Raw()) {
    File("/Files/raw/a.txt", "f1", "a.txt");
    Record("/Files/raw", R"({"id":"m1","name":"raw","dataType":1})");
  }
  // `data` is pasted in as JSON, which lets a test answer with null or with a wrong type as well
  // as with an object.
  void Command(const std::string& data) { fp.On("GET", kCmds, Answer::Json(R"({"code":0,"data":)" + data + "}")); }
};

// Each tool gets the platform's command printed; the folder's record and the
// file's go to the platform whole.
TEST(DataDownloadTools, CommandPrintedForEachTool) {
  for (const char* tool : {"tosutil", "obsutil", "aws"}) {
    ToolRig rig;
    // The workDir has no place in the payload expected below: the target stays the "dl" given on
    // the command line.
    rig.Command(R"({"cmd":)" + JsonText(kLongCommand) + R"(,"workDir":"/srv/elsewhere"})");
    rig.fp.ExpectEveryRuleUsed();
    auto r = rig.Run({"-T", tool, "-p", "/Files/raw/a.txt,/Files/raw", "-t", "dl"});
    ASSERT_EQ(r.exit_code, 0) << tool << r.out << r.err;
    auto env = Json(r.out);
    EXPECT_EQ(DataText(env), R"({"command":)" + JsonText(kLongCommand) +
                                 R"(,"command_type":"shell","execute_hint":"请在已安装并配置 )" + tool +
                                 R"( 的终端中执行上述命令","status":"command_generated","target":"dl","total_count":2,"type":")" +
                                 tool + R"("})");
    EXPECT_EQ(env.get("message")->as_string(), "下载命令已生成");
    for (const auto& q : rig.fp.Requests()) {
      if (q.path != kCmds) continue;
      // The query is the same for all three tools, so the tool's name does not reach the platform
      // through it.
      EXPECT_EQ(q.raw_query, "env=cli&projectId=P001&system=web") << tool;
      EXPECT_TRUE(q.body.starts_with(R"({"files":[{"id":"f1",)")) << q.body;
      // The leading "}," shows that the folder is an entry of its own after the file, in the order
      // of --path.
      EXPECT_NE(q.body.find(R"(},{"id":"m1",)"), std::string::npos) << q.body;
    }
  }
}

// The table shows the command whole, as the platform made it, and the
// --debug trace never repeats it.
TEST(DataDownloadTools, TableShowsTheWholeCommand) {
  ToolRig rig;
  rig.Command(R"({"cmd":)" + JsonText(kLongCommand) + "}");
  auto r = rig.Run({"-T", "aws", "-p", "/Files/raw/a.txt", "-t", "dl", "--debug"}, "table");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Found in one piece, so the table neither wraps nor cuts the command, and its quotes stand
  // without JSON escapes.
  EXPECT_NE(r.out.find(kLongCommand), std::string::npos) << r.out;
  // Shows that the trace was on; without this, the missing bucket name in the next check would
  // prove nothing.
  EXPECT_NE(r.err.find("[debug] request GET"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("bucket-with-a-long-name"), std::string::npos) << r.err;
}

TEST(DataDownloadTools, WithoutAProjectTheQueryNamesNone) {
  ToolRig rig;
  // Rewrites the configuration without current_project, which has to happen before the run reads
  // it. The region and the language stay.
  rig.Configure("");
  rig.Command(R"({"cmd":"obsutil cp obs://b/a.txt ."})");
  auto r = rig.Run({"-T", "obsutil", "-p", "/Files/raw/a.txt"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(rig.fp.Count("GET", kCmds), 1u);
  for (const auto& q : rig.fp.Requests()) {
    if (q.path == kCmds) {
      // The parameter is left out altogether, not sent with an empty value.
      EXPECT_EQ(q.raw_query, "env=cli&system=web");
    }
  }
}

// Any non-empty systemType marks a system folder.
TEST(DataDownloadTools, SystemFolderRejectsTheBatch) {
  ToolRig rig;
  rig.fp.Reset();  // the folder below carries an empty systemType
  rig.File("/Files/raw/a.txt", "f1", "a.txt");
  // An empty systemType counts as none: this folder is one of the two in passed_count, next to
  // a.txt.
  rig.Record("/Files/raw", R"({"id":"m1","name":"raw","dataType":1,"systemType":""})");
  rig.Record("/Files/sys", R"({"id":"m9","name":"sys","dataType":1,"systemType":"2"})");
  auto r = rig.Run({"-T", "tosutil", "-p", "/Files/raw/a.txt,/Files/sys,/Files/raw", "-t", "dl"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  auto env = Json(r.out);
  EXPECT_EQ(env.get("exit_code")->number(), 1);
  EXPECT_EQ(DataText(env),
            R"({"failed_count":1,"failed_items":[{"code":1218,"hint":"请改用非系统目录或联系管理员确认可下载范围",)"
            R"("message":"工具下载不支持系统文件夹","path":"/Files/sys"}],"passed_count":2,"status":"validation_failed",)"
            R"("target":"dl","total_count":3,"type":"tosutil"})");
  // One system folder holds back the whole batch, so no command is asked for the two paths that
  // passed.
  EXPECT_EQ(rig.fp.Count("GET", kCmds), 0u);
}

// An empty command and a null answer are the same failure, 1223; a command of the wrong type is
// 99999. The error names the tool, so the expected texts hold for aws alone.
TEST(DataDownloadTools, AnswersWithoutACommand) {
  struct Case {
    std::string data;
    double code;
    std::string error;
  } cases[] = {
      {R"({"cmd":"","workDir":"/x"})", 1223, "server returned empty aws download command"},
      {"null", 1223, "server returned empty aws download command"},
      {R"({"cmd":["aws"]})", 99999, "unmarshal aws download cmd response: cannot unmarshal array into field cmd of type string"},
  };
  for (const auto& c : cases) {
    ToolRig rig;
    rig.Command(c.data);
    auto r = rig.Run({"-T", "aws", "-p", "/Files/raw/a.txt"});
    EXPECT_EQ(r.exit_code, 7) << c.data << r.out;
    auto env = Json(r.out);
    EXPECT_EQ(env.get("error")->get("detail")->get("business_code")->number(), c.code) << c.data;
    EXPECT_EQ(env.get("data")->get("error")->as_string(), c.error) << c.data;
  }
}

TEST(DataDownloadTools, MountIsNotAvailable) {
  dltest::Rig rig;
  // No look-up is registered for these paths. The refusal comes before any request, so it does not
  // matter whether they exist.
  auto r = rig.Run({"-T", "mount", "-p", "/Files/raw/a.txt,/Files/b", "-t", "dl"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  auto env = Json(r.out);
  // The envelope says 7 while the process exits with 0, unlike the answers without a command
  // above, where the process exits with 7 itself.
  EXPECT_EQ(env.get("exit_code")->number(), 7);
  EXPECT_EQ(env.get("message")->as_string(), "挂盘下载申请暂未实现，请联系平台支持");
  EXPECT_EQ(env.get("error")->get("detail")->get("business_code")->number(), 1212);
  EXPECT_EQ(DataText(env), R"({"status":"not_implemented","type":"mount"})");
  EXPECT_TRUE(rig.fp.Requests().empty());
}

}  // namespace
