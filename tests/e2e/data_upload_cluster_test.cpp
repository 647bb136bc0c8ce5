// `vorn data upload --cluster-mode other|batch_import`: cluster paths
// registered by path or rows, a batch-import table, and the platform's row
// validation in the validation-failure envelope.
#include <gtest/gtest.h>

#include "upload_rig.h"

namespace {

using datatest::Json;
using fake::Answer;
using uploadtest::Code;
using uploadtest::ErrorText;
using uploadtest::Rig;
using uploadtest::W;

// Checks two ways of registering files that already lie on the cluster: rows sent as a JSON array,
// and a table file sent as a form. ClusterRig prepares the balance answer, a test adds the folder
// record and upload answer its run needs, and Upload runs the command. Refusals come in two
// shapes. Bad input, a bad target or a failed request gives a non-zero exit code, while refused
// rows leave the process at 0 and put the failure, the counts and the failed items in the
// envelope.
constexpr const char* kNoneRefused = R"({"code":0,"data":{"data":[{"tipsMap":{}}]}})";

// The session is written again only when extra settings are given, which must happen before the
// command reads its config.
struct ClusterRig : Rig {
  explicit ClusterRig(const std::string& extra = "") {
    if (!extra.empty()) datatest::WriteSession(env, fp, "/Files", extra);
    Balance();
  }
};

TEST(DataUploadOther, PathsSentAsStoragePaths) {
  // These settings replace the local roots in the rows that are sent: /data/work/u1/a.fq becomes
  // /mnt/work/u1/a.fq, and /data/share-personal/b.fq becomes /mnt/share/b.fq.
  ClusterRig rig("data_work_path: /mnt/work\nshare_personal_path: /mnt/share\n");
  rig.RawDataDir();
  // A record whose tipsMap is empty refuses nothing, so this answer counts as success.
  rig.fp.On("POST", transfer::kUploadOtherPath, Answer::Json(kNoneRefused));
  rig.fp.ExpectEveryRuleUsed();
  // The paths are trimmed and the blank entry between the commas is dropped, which leaves two
  // rows.
  auto r = rig.Upload({"--cluster-mode", "other", "--path", " /data/work/u1/a.fq , ,/data/share-personal/b.fq",
                       "--target", "/Files/RawData/"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  auto sent = rig.Sent(transfer::kUploadOtherPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body,
            R"([{"filePath":"/mnt/work/u1/a.fq","level":"project","menuId":"d1","projectId":"P1",)"
            R"("virtualPath":"/Files/RawData/","zone":"bj"},)"
            R"({"filePath":"/mnt/share/b.fq","level":"project","menuId":"d1","projectId":"P1",)"
            R"("virtualPath":"/Files/RawData/","zone":"bj"}])");
  EXPECT_EQ(sent[0].Header("X-Domain-Code"), "P1");
  auto env = Json(r.out);
  EXPECT_EQ(env.get("message")->as_string(), "集群文件上传成功");
  // The items show the paths as the user gave them, not the storage paths in the request, and are
  // numbered from 1 after the blank entry is gone.
  EXPECT_EQ(W(env.get("data")),
            R"({"cluster_mode":"other","items":[{"file_path":"/data/work/u1/a.fq","item_index":1,"status":"uploaded"},)"
            R"({"file_path":"/data/share-personal/b.fq","item_index":2,"status":"uploaded"}],"status":"completed",)"
            R"("target":"/Files/RawData/","total_count":2})");
}

// Rows win over --path; known sample keys are renamed and keep their JSON
// type, empty ones and unknown ones are not sent; the envelope item keeps the
// row's own keys.
TEST(DataUploadOther, RowsWin) {
  ClusterRig rig;
  rig.RawDataDir();
  // Null data is also taken as no row refused.
  rig.fp.On("POST", transfer::kUploadOtherPath, Answer::Json(R"({"code":0,"data":null})"));
  // The mode comes from the JSON here, as no flag is given. The string among the rows is skipped
  // without an error, so one row is sent and one item is reported.
  auto r = rig.Upload({"--path", "/ignored.fq", "--target", "/Files/RawData", "--json",
                       R"({"cluster_mode":"other","rows":[{"file_path":"/x/a.fq","sample_id":"S1","memo":"",)"
                       R"("flowcell":"F9","read_length":150,"species":null},"not a row"]})"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  auto sent = rig.Sent(transfer::kUploadOtherPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body,
            R"([{"filePath":"/x/a.fq","level":"project","menuId":"d1","projectId":"P1","readLen":150,)"
            R"("sampleNum":"S1","virtualPath":"/Files/RawData","zone":"bj"}])");
  EXPECT_EQ(W(Json(r.out).get("data")->get("items")),
            R"([{"file_path":"/x/a.fq","flowcell":"F9","item_index":1,"read_length":150,"sample_id":"S1",)"
            R"("status":"uploaded"}])");
}

TEST(DataUploadOther, InputRefused) {
  struct Case {
    std::vector<std::string> args;
    long code;
    std::string error;
  } cases[] = {
      {{"--json", R"({"rows":[{"sample_id":"S1"}]})"}, 10009, "rows[0] 缺少 file_path"},
      {{"--json", R"({"rows":[{"file_path":"/a"},{"file_path":7}]})"}, 10009, "rows[1] 缺少 file_path"},
      {{}, 10008, "rows 不能为空；请使用 --path 或 JSON rows[] 传入文件路径"},
      {{"--json", R"({"rows":[]})"}, 10008, "rows 不能为空；请使用 --path 或 JSON rows[] 传入文件路径"},
      {{"--path", " , "}, 10008, "rows 不能为空"},
  };
  // The message numbers rows from 0, so the second row is rows[1], unlike item_index. A file_path
  // that is not text, such as 7, counts as missing.
  for (auto& c : cases) {
    SCOPED_TRACE(c.error);
    ClusterRig rig;
    // The shared options go in front, so that each case lists only what differs.
    c.args.insert(c.args.begin(), {"--cluster-mode", "other", "--target", "/Files/RawData"});
    auto r = rig.Upload(c.args);
    EXPECT_EQ(r.exit_code, 2) << r.out;
    auto env = Json(r.out);
    EXPECT_EQ(Code(env), c.code);
    EXPECT_EQ(ErrorText(env), c.error);
  }
}

// Folder paths are refused before any request, in the validation-failure
// envelope, with the other mode's own texts in every language.
TEST(DataUploadOther, FolderPathsRefused) {
  const std::string hint = "请根据失败明细检查集群文件路径是否存在、账号是否有读取权限。";
  struct Case {
    std::string paths;
    long code;
    long api_code;
    std::string message;
    std::string detail;
    long passed;
  } cases[] = {
      {"/x/dir/,/x/a.fq", 10005, 5005, "文件上传失败", "集群文件上传校验失败", 1},
      {"/x/d1/,/x/d2/", 10018, 10018, "批量上传失败", "集群文件批量上传校验失败", 0},
  };
  // The number of refused paths picks the code: one refusal gives 10005 with its own api_code, two
  // give the batch code 10018. Each failed item keeps 10005 either way.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paths);
    ClusterRig rig;
    rig.fp.ExpectEveryRuleUsed();
    auto r = rig.Upload({"--cluster-mode", "other", "--path", c.paths, "--target", "/Files/RawData"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    auto env = Json(r.out);
    // The process itself exits with 0, so a caller has to read the envelope to notice the refusal.
    EXPECT_EQ(env.get("exit_code")->number(), 2);
    EXPECT_EQ(env.get("message")->as_string(), c.message);
    const jsonv::Value* err = env.get("error");
    EXPECT_EQ(err->get("detail")->get("business_code")->number(), c.code);
    EXPECT_EQ(err->get("detail")->get("api_code")->number(), c.api_code);
    EXPECT_EQ(err->get("detail")->get("message")->as_string(), c.detail);
    EXPECT_EQ(err->get("hint")->as_string(), hint);
    const jsonv::Value* data = env.get("data");
    EXPECT_EQ(data->get("status")->as_string(), "validation_failed");
    EXPECT_EQ(data->get("total_count")->number(), 2);
    EXPECT_EQ(data->get("passed_count")->number(), c.passed);
    // The expected path is pieced together from the case: /x/dir/ for the single refusal, /x/d1/
    // for the batch.
    EXPECT_EQ(W(data->get("failed_items")->as_array().at(0)),
              R"({"business_code":10005,"file_path":"/x/d)" + std::string(c.code == 10005 ? "ir" : "1") +
                  R"(/","hint":"请压缩后再上传","item_index":1,"message":"不支持文件夹上传"})");
    EXPECT_EQ(rig.fp.Requests().size(), 1u);  // the balance check only
  }
}

TEST(DataUploadOther, ValidationFailureAsTable) {
  ClusterRig rig;
  auto r = rig.Upload({"--cluster-mode", "other", "--path", "/x/dir/", "--target", "/Files/RawData"}, "table");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("集群文件上传校验失败"), std::string::npos) << r.out;
  const size_t items = r.out.find("\nFailed Items:\n");
  ASSERT_NE(items, std::string::npos) << r.out;
  // The search starts at the heading, so a mention of the path further up does not satisfy it.
  EXPECT_NE(r.out.find("/x/dir/", items), std::string::npos) << r.out;
}

TEST(DataUploadOther, TargetRefused) {
  struct Case {
    const char* name;
    std::string record;  // "" : no such object
    std::string error;
  } cases[] = {
      {"a file", transfertest::File("f1", "RawData"), "目标不是目录"},
      {"missing", "", "Query path not found: Query path not found: no file found at path: /Files/RawData"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClusterRig rig;
    // The record is registered without the slash that the command line has, so the lookup must cut
    // it, while the target printed below keeps it.
    rig.Object("/Files/RawData", c.record);
    auto r = rig.Upload({"--cluster-mode", "other", "--path", "/x/a.fq", "--target", "/Files/RawData/"});
    EXPECT_EQ(r.exit_code, 5) << r.out;
    auto env = Json(r.out);
    EXPECT_EQ(Code(env), 10301);
    EXPECT_EQ(ErrorText(env), c.error);
    EXPECT_EQ(env.get("data")->get("target")->as_string(), "/Files/RawData/");
    EXPECT_EQ(rig.fp.Count("POST", transfer::kUploadOtherPath), 0u);
  }
}

TEST(DataUploadOther, PlatformRefusesRows) {
  ClusterRig rig;
  rig.RawDataDir();
  // The inner data is an object and not a list, so the rows are taken from records. The first
  // record has only a blank tip and is not a refusal, which leaves one failure out of two.
  rig.fp.On("POST", transfer::kUploadOtherPath,
            Answer::Json(R"({"code":0,"data":{"data":{"x":1},"records":[{"tipsMap":{"a":""}},)"
                         R"({"tipsMap":{"path":"bad"},"rowNum":7,"filePath":"/x/b.fq"}]}})"));
  auto r = rig.Upload({"--cluster-mode", "other", "--path", "/x/a.fq,/x/b.fq", "--target", "/Files/RawData"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  auto env = Json(r.out);
  EXPECT_EQ(Code(env), 10013);
  EXPECT_EQ(env.get("message")->as_string(), "文件上传失败");
  const jsonv::Value* data = env.get("data");
  EXPECT_EQ(data->get("total_count")->number(), 2);
  EXPECT_EQ(data->get("passed_count")->number(), 1);
  // The platform's rowNum of 7 becomes item_index and the prefix of the message, even though only
  // two rows were sent.
  EXPECT_EQ(W(data->get("failed_items")),
            R"([{"business_code":10013,"file_path":"/x/b.fq","hint":"请检查表格表头、必填字段、字段格式和字段值域",)"
            R"("item_index":7,"message":"【Row 7】bad"}])");
}

TEST(DataUploadOther, RequestFailure) {
  ClusterRig rig;
  rig.RawDataDir();
  // The platform's own code 5999 is not passed on; the run reports 10017 and keeps the platform's
  // message in the text.
  rig.fp.On("POST", transfer::kUploadOtherPath, Answer::Json(R"({"code":5999,"msg":"storage offline"})"));
  auto r = rig.Upload({"--cluster-mode", "other", "--path", "/x/a.fq", "--target", "/Files/RawData"});
  EXPECT_EQ(r.exit_code, 7) << r.out;
  EXPECT_EQ(Code(Json(r.out)), 10017);
  EXPECT_EQ(ErrorText(Json(r.out)), "Unknown data module error: storage offline");
}

TEST(DataUploadBatch, InputRefused) {
  struct Case {
    std::string path;  // "@" is the local folder
    int exit_code;
    long code;
    std::string error;
  } cases[] = {
      {"", 2, 10010, "batch_import 模式缺少 path"},
      {"@a.csv,@b.csv", 2, 10010, "batch_import 模式一次只能上传一个表格文件"},
      {"@t.txt", 2, 10012, "表格文件后缀不支持，仅支持 csv、xlsx、xls"},
      {"@noext", 2, 10012, "表格文件后缀不支持，仅支持 csv、xlsx、xls"},
      {"@dir.old/data", 2, 10012, "表格文件后缀不支持，仅支持 csv、xlsx、xls"},
      {"@dir.old\\data", 2, 10012, "表格文件后缀不支持，仅支持 csv、xlsx、xls"},
      {"@missing.XLS", 7, 10017, "open @missing.XLS: no such file or directory"},
  };
  // The suffix is checked before the file is opened: noext does not exist and still fails with
  // 10012. A dot in a folder name is no suffix, whether a slash or a backslash follows. The suffix
  // .XLS is accepted in capitals, so that case fails only on opening.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ClusterRig rig;
    rig.local.Write("t.txt", "x");
    // Each "@" is replaced until none is left, which relies on the folder's own path not
    // containing one. The expected errors go through it as well, since they quote the path.
    auto expand = [&](std::string s) {
      for (size_t at; (at = s.find('@')) != std::string::npos;) s.replace(at, 1, rig.local.path().string() + "/");
      return s;
    };
    auto r = rig.Upload({"--cluster-mode", "batch_import", "--path", expand(c.path), "--target", "/Files/RawData"});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
    auto env = Json(r.out);
    EXPECT_EQ(Code(env), c.code);
    EXPECT_EQ(ErrorText(env), expand(c.error));
    if (c.code == 10012) {
      EXPECT_EQ(env.get("data")->get("file")->as_string(), expand(c.path));
    }
    EXPECT_EQ(rig.fp.Count("POST", transfer::kBatchImportPath), 0u);
  }
}

TEST(DataUploadBatch, TableSentAsForm) {
  ClusterRig rig;
  // An empty list means that no row was refused.
  rig.fp.On("POST", transfer::kBatchImportPath, Answer::Json(R"({"code":0,"data":[]})"));
  // The length is given because the content holds a zero byte; without it the string would end
  // after four characters. The eight bytes must arrive unchanged.
  const std::string table = rig.local.Write("fastqImport.XLSX", std::string("PK\3\4\0tbl", 8));
  auto r = rig.Upload({"--cluster-mode", "batch_import", "--path", table, "--target", "/Files/RawData"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  auto sent = rig.Sent(transfer::kBatchImportPath);
  ASSERT_EQ(sent.size(), 1u);
  // The form must go out with a known length and not in chunks.
  EXPECT_FALSE(sent[0].chunked);
  ASSERT_EQ(sent[0].parts.size(), 4u);
  EXPECT_EQ(sent[0].parts[0].name, "uploadFile");
  EXPECT_EQ(sent[0].parts[0].filename, "fastqImport.XLSX");
  EXPECT_EQ(sent[0].parts[0].content_type, "application/octet-stream");
  EXPECT_EQ(sent[0].parts[0].data, std::string("PK\3\4\0tbl", 8));
  const std::pair<const char*, const char*> fields[] = {
      {"projectId", "P1"}, {"virtualPath", "/Files/RawData"}, {"zone", "bj"}};
  // Part 0 is the file, so the fields are compared one place further on. The target goes along as
  // plain text, with no menuId as in the rows of the other mode.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(sent[0].parts[i + 1].name, fields[i].first);
    EXPECT_EQ(sent[0].parts[i + 1].data, fields[i].second);
  }
  auto env = Json(r.out);
  EXPECT_EQ(env.get("message")->as_string(), "批量导入表格上传成功");
  EXPECT_EQ(W(env.get("data")->get("items")), R"([{"file_name":"fastqImport.XLSX","item_index":1,"status":"uploaded"}])");
}

TEST(DataUploadBatch, PlatformRefusesRows) {
  struct Case {
    const char* answer;
    long code;
    std::string message;
    long total;
    long passed;
  } cases[] = {
      {R"([{"tipsMap":{"a":"bad 3"},"rowNum":3,"fastq1":"/x/3.fq"},{"tipsMap":{"a":"ok"},"rowNum":4.0},)"
       R"({"tipsMap":{"a":"bad 5"},"rowNum":5}])",
       10018, "批量上传失败", 5, 2},
      {R"([{"tipsMap":{"a":"bad"}}])", 10013, "文件上传失败", 1, 0},
  };
  // In the first case the total of 5 matches the highest rowNum and not the three records, with
  // 4.0 read as 4. Taking away three refusals leaves 2, so a tip that says "ok" counts like any
  // other. In the second case there is no rowNum, and the one record gives a total of 1 with none
  // passed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    ClusterRig rig;
    // The records stand directly in data here, without the inner level used in the other mode's
    // answers.
    rig.fp.On("POST", transfer::kBatchImportPath, Answer::Json(std::string(R"({"code":0,"data":)") + c.answer + "}"));
    auto r = rig.Upload({"--cluster-mode", "batch_import", "--path", rig.local.Write("t.csv", "a,b\n"), "--target",
                         "/Files/RawData"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    auto env = Json(r.out);
    EXPECT_EQ(Code(env), c.code);
    EXPECT_EQ(env.get("message")->as_string(), c.message);
    const jsonv::Value* data = env.get("data");
    EXPECT_EQ(data->get("cluster_mode")->as_string(), "batch_import");
    EXPECT_EQ(data->get("total_count")->number(), c.total);
    EXPECT_EQ(data->get("passed_count")->number(), c.passed);
    EXPECT_EQ(data->get("file_name")->as_string(), "t.csv");
    // A single refusal has a text and hint of its own; for the batch case only the code, message
    // and counts are compared.
    if (c.code == 10013) {
      EXPECT_EQ(env.get("error")->get("detail")->get("message")->as_string(), "批量导入表格不合法");
      EXPECT_EQ(env.get("error")->get("hint")->as_string(), "请检查表格表头、必填字段、字段格式和字段值域");
    }
  }
}

}  // namespace
