// `vorn data upload`: the choice of mode, the balance check before every mode
// but web, and the target rule of the cluster modes.
#include <gtest/gtest.h>

#include "upload_rig.h"

namespace {

using datatest::Json;
using uploadtest::Code;
using uploadtest::ErrorText;
using uploadtest::Rig;

// Each case ends in a refusal, and its code tells how far the run got: 10006 at the choice of
// mode, 10003 at the target, 10010 or 10008 at the missing path.
TEST(DataUpload, ModeChoice) {
  struct Case {
    const char* name;
    // "WEB" and "OTHER" are refused because modes are compared with their case. "/Data/x" comes
    // without a path too, yet gives 10003, so the target is checked before the path.
    // "/FilesBackup" passes the target rule, a bare prefix test, and fails at the path.
    std::vector<std::string> args;
    bool balance;  // the balance check is asked (and passes)
    int exit_code;
    long code;
    std::string error;
  } cases[] = {
      {"no flags", {}, true, 2, 10006, "cluster_mode must be other or batch_import"},
      {"type in capitals", {"--type", "WEB"}, true, 2, 10006, "cluster_mode must be other or batch_import"},
      {"unknown type", {"--type", "ftp", "--cluster-mode", "OTHER"}, true, 2, 10006,
       "cluster_mode must be other or batch_import"},
      {"web wins over the cluster mode", {"--type", "web", "--cluster-mode", "other"}, false, 2, 10008,
       "web 模式请使用 --path 传入本地文件路径（多个用逗号分隔）"},
      {"kebab key in --json", {"--json", R"({"cluster-mode":"batch_import"})"}, true, 2, 10010,
       "batch_import 模式缺少 path"},
      {"flag wins over --json", {"--cluster-mode", "batch_import", "--json", R"({"cluster_mode":"other"})"}, true, 2,
       10010, "batch_import 模式缺少 path"},
      {"cluster target outside /Files", {"--cluster-mode", "batch_import", "--target", "/Data/x"}, true, 2, 10003,
       "target must start with /Files"},
      {"plain prefix test", {"--cluster-mode", "batch_import", "--target", "/FilesBackup"}, true, 2, 10010,
       "batch_import 模式缺少 path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    if (c.balance) rig.Balance();
    // With the balance rule set, a run that skips the check fails here; without it, the request
    // count below must be 0.
    rig.fp.ExpectEveryRuleUsed();
    auto r = rig.Upload(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
    auto env = Json(r.out);
    EXPECT_EQ(Code(env), c.code);
    EXPECT_EQ(ErrorText(env), c.error);
    EXPECT_EQ(rig.fp.Requests().size(), c.balance ? 1u : 0u);
  }
}

TEST(DataUpload, NoProjectNoBalanceRequest) {
  Rig rig;
  // Replaces the rig's configuration with one that names no project. The run then goes straight to
  // the choice of mode, which gives 10006.
  rig.env.WriteConfig(testsupport::SessionConfig({.base_url = rig.fp.BaseURL(), .extra = "lang: en\n"}));
  auto r = rig.Upload({});
  EXPECT_EQ(r.exit_code, 2) << r.out;
  EXPECT_EQ(Code(Json(r.out)), 10006);
  EXPECT_TRUE(rig.fp.Requests().empty());
}

TEST(DataUpload, BalanceAnswers) {
  struct Case {
    // Pasted into the answer as raw JSON, so null is the JSON null and "true" in quotes is a
    // string. False, null and absent data mean an empty balance; another type is a decoding error.
    const char* data;  // "" leaves data out
    int exit_code;
    long code;
    std::string error;
  } cases[] = {
      {"false", 2, 12020, "余额不足！"},
      {"null", 2, 12020, "余额不足！"},
      {"", 2, 12020, "余额不足！"},
      {R"("true")", 7, 99999, "unmarshal balance check: cannot unmarshal string into a boolean"},
      {"1", 7, 99999, "unmarshal balance check: cannot unmarshal number into a boolean"},
      {"true", 2, 10006, "cluster_mode must be other or batch_import"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    Rig rig;
    rig.Balance(c.data);
    // The unknown mode stops the run right after the balance check, so the case "true" shows that
    // it passed by failing with 10006.
    auto r = rig.Upload({"--cluster-mode", "bogus"});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
    auto env = Json(r.out);
    EXPECT_EQ(Code(env), c.code);
    EXPECT_EQ(ErrorText(env), c.error);
    if (c.code == 12020) {
      EXPECT_EQ(env.get("data")->get("hint")->as_string(), "请前往平台充值后再执行上传");
    }
  }
}

// A refused balance request keeps the client's error; nothing else is asked.
TEST(DataUpload, BalanceRequestFailure) {
  Rig rig;
  // The arguments are otherwise complete, so the balance answer is what stops the run. One request
  // in total means it is neither repeated nor followed by an upload.
  rig.fp.On("GET", transfer::kBalanceCheckPath, fake::Answer::Json(R"({"code":500,"msg":"down"})", 500));
  auto r = rig.Upload({"--cluster-mode", "other", "--path", "/data/a.fq"});
  EXPECT_EQ(r.exit_code, 7) << r.out;
  EXPECT_EQ(Code(Json(r.out)), 99999);
  EXPECT_EQ(rig.fp.Requests().size(), 1u);
}

TEST(DataUpload, ClusterTargetDefaultsToCurrentDirectory) {
  // No --target is given. An empty current directory falls back to "/Files".
  for (const std::string cwd : {"/Files/RawData", ""}) {
    SCOPED_TRACE(cwd);
    Rig rig(cwd);
    rig.Balance();
    const std::string expected = cwd.empty() ? "/Files" : cwd;
    rig.Object(expected, cwd.empty() ? transfertest::Dir("root", "Files") : uploadtest::kRawData);
    rig.fp.On("POST", transfer::kUploadOtherPath, fake::Answer::Json(R"({"code":0,"data":[]})"));
    rig.fp.ExpectEveryRuleUsed();
    auto r = rig.Upload({"--cluster-mode", "other", "--path", "/data/a.fq"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    auto env = Json(r.out);
    EXPECT_EQ(env.get("data")->get("target")->as_string(), expected);
    auto sent = rig.Sent(transfer::kUploadOtherPath);
    ASSERT_EQ(sent.size(), 1u);
    // The default must reach the server as well as the printed answer.
    EXPECT_EQ(Json(sent[0].body).as_array().at(0).get("virtualPath")->as_string(), expected);
  }
}

TEST(DataUpload, ArgumentsRefused) {
  Rig rig;
  // With an empty format the error is looked for as plain text on stderr, not as JSON on stdout.
  auto r = rig.Upload({"extra"}, "");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("unknown command \"extra\" for \"vorn data upload\""), std::string::npos) << r.err;
  EXPECT_TRUE(rig.fp.Requests().empty());
}

}  // namespace
