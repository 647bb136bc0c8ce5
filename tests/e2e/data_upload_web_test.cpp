// `vorn data upload --type web`: local files streamed in one multipart
// request, the platform's per-file answer and the errors of the transfer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "support/sha256.h"
#include "transfer/uploader.h"
#include "upload_rig.h"

namespace {

using datatest::Json;
using fake::Answer;
using uploadtest::Code;
using uploadtest::ErrorText;
using uploadtest::Rig;
using uploadtest::W;

constexpr const char* kStoredAB =
    R"({"code":0,"data":{"uploadDataList":[{"flag":true,"fileName":"a.txt","out":{"code":0}},)"
    R"({"flag":true,"fileName":"b.txt","out":{"code":0}}]}})";

bool IsTaskID(const std::string& s) { return std::regex_match(s, std::regex("[0-9a-f]{32}")); }

TEST(DataUploadWeb, OneStreamedForm) {
  Rig rig;
  rig.RawDataDir();
  rig.fp.On("POST", transfer::kWebUploadPath, Answer::Json(kStoredAB));
  rig.fp.ExpectEveryRuleUsed();
  const std::string a = rig.local.Write("a.txt", "alpha\n"), b = rig.local.Write("b.txt", std::string("b\0\r\n", 4));
  auto r = rig.Upload({"--type", "web", "-p", a + ", " + b, "-t", "/Files/RawData/"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");

  auto sent = rig.Sent(transfer::kWebUploadPath);
  ASSERT_EQ(sent.size(), 1u);
  const fake::LoggedRequest& req = sent[0];
  EXPECT_TRUE(req.chunked);
  EXPECT_FALSE(req.HasHeader("Content-Length"));
  EXPECT_TRUE(req.Header("Content-Type").starts_with("multipart/form-data; boundary=")) << req.Header("Content-Type");
  EXPECT_EQ(req.Header("X-Domain-Code"), "P1");
  ASSERT_EQ(req.parts.size(), 7u);
  const std::pair<const char*, std::string> fields[] = {
      {"projectId", "P1"}, {"menuId", "d1"}, {"virtualPath", "/Files/RawData"}, {"taskId", ""}, {"zone", "bj"}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(req.parts[i].name, fields[i].first);
    EXPECT_EQ(req.parts[i].filename, "");
    if (i != 3) {
      EXPECT_EQ(req.parts[i].data, fields[i].second);
    }
  }
  EXPECT_TRUE(IsTaskID(req.parts[3].data)) << req.parts[3].data;
  for (size_t i = 5; i < 7; ++i) {
    EXPECT_EQ(req.parts[i].name, "fileList");
    EXPECT_EQ(req.parts[i].content_type, "application/octet-stream");
  }
  EXPECT_EQ(req.parts[5].filename, "a.txt");
  EXPECT_EQ(req.parts[5].data, "alpha\n");
  EXPECT_EQ(req.parts[6].filename, "b.txt");
  EXPECT_EQ(req.parts[6].data, std::string("b\0\r\n", 4));

  auto env = Json(r.out);
  EXPECT_EQ(env.get("message")->as_string(), "本地文件上传成功");
  EXPECT_EQ(W(env.get("data")),
            R"({"cluster_mode":"web","items":[{"file_name":"a.txt","item_index":1,"status":"uploaded"},)"
            R"({"file_name":"b.txt","item_index":2,"status":"uploaded"}],"status":"completed",)"
            R"("target":"/Files/RawData/","total_count":2})");
}

// A local file and folder named in other letters than ASCII: the file is
// read and sent under its own name.
TEST(DataUploadWeb, NonAsciiLocalName) {
  Rig rig;
  rig.RawDataDir();
  rig.fp.On("POST", transfer::kWebUploadPath,
            Answer::Json(R"({"code":0,"data":{"uploadDataList":[{"flag":true,"fileName":"样本 1.txt","out":{"code":0}}]}})"));
  auto r = rig.Upload({"--type", "web", "-p", rig.local.Write("目录/样本 1.txt", "样本\n"), "-t", "/Files/RawData/"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  auto sent = rig.Sent(transfer::kWebUploadPath);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].parts.size(), 6u);
  EXPECT_EQ(sent[0].parts[5].filename, "样本 1.txt");
  EXPECT_EQ(sent[0].parts[5].data, "样本\n");
  EXPECT_EQ(W(Json(r.out).get("data")->get("items")), R"([{"file_name":"样本 1.txt","item_index":1,"status":"uploaded"}])");
}

// Without a region the form has no zone part; the target defaults to the
// current data directory.
TEST(DataUploadWeb, NoZoneDefaultTarget) {
  Rig rig;
  rig.env.WriteConfig(testsupport::SessionConfig(
      {.base_url = rig.fp.BaseURL(), .extra = "current_project: P1\nlang: en\ndata_cwd: /Files/RawData\n"}));
  rig.RawDataDir();
  rig.fp.On("POST", transfer::kWebUploadPath, Answer::Json(R"({"code":0,"data":null})"));
  auto r = rig.Upload({"--type", "web", "-p", rig.local.Write("a.txt", "x")});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  auto sent = rig.Sent(transfer::kWebUploadPath);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].parts.size(), 5u);
  EXPECT_EQ(sent[0].parts[3].name, "taskId");
  EXPECT_EQ(sent[0].parts[4].name, "fileList");
  EXPECT_EQ(sent[0].Header("X-Zone"), "");
  // An answer without either list: nothing counted, still a success.
  auto env = Json(r.out);
  EXPECT_EQ(W(env.get("data")), R"({"cluster_mode":"web","items":[],"status":"completed",)"
                                R"("target":"/Files/RawData","total_count":0})");
}

TEST(DataUploadWeb, SuccessAsNDJSON) {
  Rig rig;
  rig.RawDataDir();
  rig.fp.On("POST", transfer::kWebUploadPath, Answer::Json(kStoredAB));
  auto r = rig.Upload({"--type", "web", "-p", rig.local.Write("a.txt", "1") + "," + rig.local.Write("b.txt", "2"),
                       "-t", "/Files/RawData"},
                      "ndjson");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  auto lines = transfertest::Lines(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_EQ(W(lines[0].get("data")), R"({"file_name":"a.txt","item_index":1,"status":"uploaded"})");
  EXPECT_EQ(lines[0].get("message")->as_string(), "本地文件上传成功");
  EXPECT_EQ(W(lines[2]), R"({"status":"end","summary":{"failed":0,"success":2,"total":2}})");
}

// Files the platform refuses make a partial failure: exit code 1 in the
// envelope, no error object, and the process still ends 0.
TEST(DataUploadWeb, PartialFailure) {
  const std::string answer =
      R"({"code":0,"data":{"uploadDataList":[{"flag":true,"fileName":"a.txt"},{"flag":false,"fileName":"b.txt"}],)"
      R"("faildMap":{"c.txt":"too big"}}})";
  for (const std::string format : {"json", "ndjson", "table"}) {
    SCOPED_TRACE(format);
    Rig rig;
    rig.RawDataDir();
    rig.fp.On("POST", transfer::kWebUploadPath, Answer::Json(answer));
    auto r = rig.Upload({"--type", "web", "-p", rig.local.Write("a.txt", "1") + "," + rig.local.Write("b.txt", "2") +
                                                     "," + rig.local.Write("c.txt", "3"),
                         "-t", "/Files/RawData"},
                        format);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::string data =
        R"({"cluster_mode":"web","items":[{"file_name":"a.txt","item_index":1,"status":"uploaded"},)"
        R"({"file_name":"b.txt","item_index":2,"status":"failed"},)"
        R"({"file_name":"c.txt","item_index":3,"status":"failed"}],"status":"failed","target":"/Files/RawData",)"
        R"("total_count":3})";
    if (format == "json") {
      auto env = Json(r.out);
      EXPECT_EQ(env.get("exit_code")->number(), 1);
      EXPECT_EQ(env.get("message")->as_string(), "2个文件上传失败!");
      EXPECT_TRUE(env.get("error")->is_null());
      EXPECT_EQ(W(env.get("data")), data);
    } else if (format == "ndjson") {
      auto lines = transfertest::Lines(r.out);
      ASSERT_EQ(lines.size(), 2u) << r.out;
      EXPECT_EQ(W(lines[0]), data);
      EXPECT_EQ(W(lines[1]), R"({"status":"end","summary":{"failed":1,"success":0,"total":1}})");
    } else {
      EXPECT_NE(r.out.find("failed"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("/Files/RawData"), std::string::npos) << r.out;
    }
  }
}

// A source some 300 characters long, typed relative to the working folder
// and absolute: found, read and sent under its own name (on Windows through
// the long form of its path).
TEST(DataUploadWeb, SourceOfThreeHundredCharacters) {
  const std::string rel = uploadtest::LongRelativePath("a.fq");
  for (bool absolute : {false, true}) {
    SCOPED_TRACE(absolute ? "absolute" : "relative");
    Rig rig;
    rig.RawDataDir();
    rig.fp.On("POST", transfer::kWebUploadPath,
              Answer::Json(R"({"code":0,"data":{"uploadDataList":[{"flag":true,"fileName":"a.fq","out":{"code":0}}]}})"));
    const std::string full = rig.local.Write(rel, "alpha\n");
    ASSERT_GE(rel.size(), 300u);
    auto r = rig.env.Run({"data", "upload", "--type", "web", "-p", absolute ? full : rel, "-t", "/Files/RawData/",
                          "--output", "json"},
                         "", testsupport::kRunLimit, rig.local.path());
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    auto sent = rig.Sent(transfer::kWebUploadPath);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].parts.size(), 6u);
    EXPECT_EQ(sent[0].parts[5].filename, "a.fq");
    EXPECT_EQ(sent[0].parts[5].data, "alpha\n");
    EXPECT_EQ(W(Json(r.out).get("data")->get("items")), R"([{"file_name":"a.fq","item_index":1,"status":"uploaded"}])");
  }
}

TEST(DataUploadWeb, RefusedBeforeSending) {
  struct Case {
    const char* name;
    std::string path;  // "@x" is x in the local folder, here and in the error
    std::string target;
    int exit_code;
    long code;
    std::string error;
  } cases[] = {
      {"no path", "", "/Files/RawData", 2, 10008, "web 模式请使用 --path 传入本地文件路径（多个用逗号分隔）"},
      {"only commas", " ,", "/Files/RawData", 2, 10008, "rows 不能为空"},
      {"target outside /Files", "@a.txt", "/Data", 2, 10003, "target must start with /Files"},
      {"missing source", "@a.txt,@gone.txt", "/Files/RawData", 7, 10017,
       "Source file or directory not found: source file not found: @gone.txt"},
      {"a directory third", "@a.txt,@b.txt,@sub", "/Files/RawData", 7, 10017,
       "Folder upload not supported: directory upload not supported by web mode: @sub"},
      {"name over 150 bytes", "@a.txt,@" + std::string(151, 'n'), "/Files/RawData", 7, 10017,
       "Unknown data module error: file name too long (151 chars, max 150): " + std::string(151, 'n')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    const std::string dir = rig.local.path().string();
    rig.local.Write("a.txt", "a");
    rig.local.Write("b.txt", "b");
    rig.local.Write("sub/x", "x");
    rig.local.Write(std::string(151, 'n'), "n");
    if (c.code == 10017) rig.RawDataDir();
    auto expand = [&](std::string s) {
      for (size_t at; (at = s.find('@')) != std::string::npos;) s.replace(at, 1, dir + "/");
      return s;
    };
    auto r = rig.Upload({"--type", "web", "-p", expand(c.path), "-t", c.target});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
    auto env = Json(r.out);
    EXPECT_EQ(Code(env), c.code);
    EXPECT_EQ(ErrorText(env), expand(c.error));
    if (c.code == 10017) {
      EXPECT_EQ(env.get("data")->get("target")->as_string(), c.target);
    }
    EXPECT_EQ(rig.fp.Count("POST", transfer::kWebUploadPath), 0u);
  }
}

TEST(DataUploadWeb, TargetNotADirectory) {
  Rig rig;
  rig.Object("/Files/RawData", transfertest::File("f1", "RawData"));
  auto r = rig.Upload({"--type", "web", "-p", rig.local.Write("a.txt", "a"), "-t", "/Files/RawData"});
  EXPECT_EQ(r.exit_code, 7) << r.out;
  auto env = Json(r.out);
  EXPECT_EQ(Code(env), 10017);
  EXPECT_EQ(ErrorText(env), "Folder upload not supported: not a directory: /Files/RawData");
}

// The platform's refusal of the request itself is the transfer's error.
TEST(DataUploadWeb, RequestRefused) {
  Rig rig;
  rig.RawDataDir();
  rig.fp.On("POST", transfer::kWebUploadPath, Answer::Json(R"({"code":5999,"msg":"disk full"})"));
  auto r = rig.Upload({"--type", "web", "-p", rig.local.Write("a.txt", "a"), "-t", "/Files/RawData"});
  EXPECT_EQ(r.exit_code, 7) << r.out;
  EXPECT_EQ(Code(Json(r.out)), 10017);
  EXPECT_EQ(ErrorText(Json(r.out)), "Unknown data module error: disk full");
  EXPECT_EQ(rig.fp.Count("POST", transfer::kWebUploadPath), 1u);
}

// A server that answers (or hangs up) before it has read the body: the
// command ends with the transfer's error and the writer does not hang.
TEST(DataUploadWeb, EarlyAnswerEndsTheWriter) {
  for (auto misbehave : {fake::Misbehave::CloseBeforeAnswer, fake::Misbehave::None}) {
    SCOPED_TRACE(static_cast<int>(misbehave));
    testsupport::VornEnv env;
    fake::FakePlatform fp(fake::Options::Raw());
    datatest::WriteSession(env, fp, "/Files");
    fp.On("POST", datatest::kMetaQuery,
          Answer::Json(R"({"code":0,"data":{"total":1,"records":[)" + uploadtest::kRawData + "]}}"));
    Answer early = Answer::Json(R"({"code":500,"msg":"refused early"})", 500);
    early.misbehave = misbehave;
    fp.On("POST", transfer::kWebUploadPath, early);
    testsupport::TempDir dir;
    const std::string big = dir.Path("big.bin");
    std::ofstream(big).close();
    std::filesystem::resize_file(big, 64 << 20);
    auto r = env.Run({"data", "upload", "--type", "web", "-p", big, "-t", "/Files/RawData", "--output", "json"}, "",
                     testsupport::kRunLimit);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 7) << r.out << r.err;
    EXPECT_EQ(Code(Json(r.out)), 10017);
  }
}

// A rig whose platform stores big.bin, and big.bin: a sparse file of `size`
// bytes in the local folder.
std::string BigFileRig(Rig& rig, int64_t size) {
  rig.RawDataDir();
  rig.fp.On("POST", transfer::kWebUploadPath,
            Answer::Json(R"({"code":0,"data":{"uploadDataList":[{"flag":true,"fileName":"big.bin"}]}})"));
  const std::string big = rig.local.Path("big.bin");
  std::ofstream(big).close();
  std::filesystem::resize_file(big, size);
  return big;
}

// A 100 MiB sparse file arrives whole: the platform counts its bytes and
// hashes them as they stream in.
TEST(DataUploadWeb, LargeSparseFileStreamsWhole) {
  Rig rig;
  constexpr int64_t kSize = int64_t{100} << 20;
  const std::string big = BigFileRig(rig, kSize);
  auto r = rig.Run("upload", {"--type", "web", "-p", big, "-t", "/Files/RawData"}, "json",
                   testsupport::kRunLimit);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  fake::Sha256 zeros;
  const std::string block(1 << 20, '\0');
  for (int64_t done = 0; done < kSize; done += static_cast<int64_t>(block.size())) zeros.Add(block.data(), block.size());
  auto sent = rig.Sent(transfer::kWebUploadPath);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].parts.size(), 6u);
  EXPECT_EQ(sent[0].parts[5].size, kSize);
  EXPECT_EQ(sent[0].parts[5].sha256, zeros.Hex());
  EXPECT_TRUE(sent[0].parts[5].data.empty());  // not kept by the fake
}

// A file that shrinks while it is sent (here once its first MiB has reached
// the platform) fails the upload with the transfer's error: it is never
// reported stored, and the form never ends as a complete one.
TEST(DataUploadWeb, FileShrinkingMidUploadFails) {
  Rig rig;
  constexpr int64_t kSize = int64_t{64} << 20;
  const std::string big = BigFileRig(rig, kSize);
  rig.fp.OnFormBytes(int64_t{1} << 20, [big] { std::filesystem::resize_file(big, int64_t{2} << 20); });
  auto r = rig.Upload({"--type", "web", "-p", big, "-t", "/Files/RawData"});
  EXPECT_EQ(r.exit_code, 7) << r.out << r.err;
  auto env = Json(r.out);
  EXPECT_EQ(Code(env), 10017);
  EXPECT_NE(ErrorText(env).find("source file changed during upload: " + big), std::string::npos) << ErrorText(env);
  EXPECT_EQ(r.out.find("本地文件上传成功"), std::string::npos);
  for (const auto& q : rig.Sent(transfer::kWebUploadPath)) {
    if (!q.parts.empty()) {
      EXPECT_LT(q.parts.back().size, kSize);
    }
  }
}

// A platform that falls silent once the form is sent (here after the head
// of its answer) ends the upload with the network error once nothing has
// moved for the stall limit (shortened to 1 s here; libcurl judges the rate
// over the last few seconds, so the end comes some seconds later).
TEST(DataUploadWeb, SilentPlatformEndsTheUpload) {
  Rig rig;
  rig.env.SetEnv("VORN_TEST_STALL_SECONDS", "1");
  rig.RawDataDir();
  rig.fp.On("POST", transfer::kWebUploadPath,
            Answer::Chunked({{kStoredAB, std::chrono::seconds(60)}}, "application/json"));
  auto r = rig.Upload({"--type", "web", "-p", rig.local.Write("a.txt", "a"), "-t", "/Files/RawData"});
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 7) << r.out << r.err;
  auto env = Json(r.out);
  EXPECT_EQ(Code(env), 10017);
  EXPECT_NE(ErrorText(env).find("Operation too slow"), std::string::npos) << ErrorText(env);
}

}  // namespace
