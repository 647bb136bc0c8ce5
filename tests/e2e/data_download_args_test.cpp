// `vorn data download`: the inputs from flags and --json, the refusals that
// come before any request, and the validation-failure envelope of a batch.
#include <gtest/gtest.h>

#include "data_download_rig.h"

namespace {

using dltest::DataText;
using dltest::Json;
using fake::Answer;

// `n` paths of FastQ/BAM names: the web method rejects them all without a request.
std::string BamPathsJSON(int n) {
  std::string paths;
  // The comma goes before each path but the first: n = 2 gives "/Files/r0.bam,/Files/r1.bam", one
  // string and not a JSON array.
  for (int i = 0; i < n; ++i) paths += (i ? "," : "") + std::string("/Files/r") + std::to_string(i) + ".bam";
  return R"({"type":"web","path":")" + paths + R"("})";
}

// All cases share one rig, so the request count at the end covers every run in this test.
TEST(DataDownloadArgs, RefusedBeforeAnyRequest) {
  dltest::Rig rig;
  // One path above the largest batch accepted; 10000 pass in TenThousandPathsAreOneBatch. The list
  // goes through a file, which --json reads when its value starts with "@".
  const std::string many = rig.work.Write("many.json", BamPathsJSON(10001));
  struct Case {
    // The type is matched exactly, so "Web" is refused. It is also checked before the paths: a
    // missing type gives 1204 even with a good path, while 10101 needs a valid type first.
    std::vector<std::string> args;
    int exit;
    int code;
    // The envelope's data as JSON text, compared whole. The count in the 1206 case is therefore
    // expected as a string, and a type that is not a string leaves data null.
    const char* data;
  } cases[] = {
      {{"-T", "Web", "-p", "/Files/a"}, 2, 1204, R"({"type":"Web"})"},
      {{"-p", "/Files/a"}, 2, 1204, "null"},
      {{"--json", R"({"type":1,"path":"/Files/a"})"}, 2, 1204, "null"},
      {{"-T", "web"}, 2, 10101, R"({"error":"--path/-p is required"})"},
      {{"-T", "web", "-p", " , ,"}, 2, 10101, R"({"error":"--path is empty"})"},
      {{"-T", "raysync", "-m", "gui", "-p", "/Files/a"},
       2,
       10101,
       R"({"download-mode":"gui","error":"--download-mode must be client or command"})"},
      {{"--json", "@" + many}, 2, 1206, R"({"count":"10001"})"},
  };
  for (const auto& c : cases) {
    auto r = rig.Run(c.args);
    const std::string label = c.args.back();
    EXPECT_EQ(r.exit_code, c.exit) << label << r.err;
    auto env = Json(r.out);
    // Stops before the chained get calls below, which need a parsed object.
    ASSERT_TRUE(env.is_object()) << label << r.out;
    EXPECT_EQ(env.get("error")->get("detail")->get("business_code")->number(), c.code) << label;
    EXPECT_EQ(DataText(env), c.data) << label;
  }

  // The table format: the error on standard error.
  auto r = rig.Run({}, "");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, "");
  // rfind with position 0 can match only at the start, so this tests a prefix and leaves the rest
  // of the output open.
  EXPECT_EQ(r.err.rfind("Error: Invalid download type\nbusiness_code: 1204\n", 0), 0u) << r.err;

  // Unreadable --json input and positional arguments.
  r = rig.Run({"--json", "{bad"});
  EXPECT_EQ(Json(r.out).get("error")->get("detail")->get("business_code")->number(), 2) << r.out;
  // A stray positional argument is a usage error with exit code 1, unlike the refused inputs
  // above, which exit with 2.
  r = rig.Run({"-T", "web", "-p", "/Files/a", "extra"}, "");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(rig.fp.Requests().size(), 0u);
}

// Which inputs reach the method: every path here is a BAM name, so the web
// method lists them in its envelope without sending anything.
TEST(DataDownloadArgs, WhereTypeAndPathsComeFrom) {
  struct Case {
    // The rows fix the precedence: -p wins over -s, and flags win over --json, for the type as
    // well as the paths. A --download-mode of gui, refused for raysync, is ignored for web.
    std::vector<std::string> args;
    // Blanks around a path are trimmed, the BAM and FastQ endings match in either case (.BAM,
    // .FQ), and a path given twice is listed twice.
    std::vector<std::string> paths;
  } cases[] = {
      {{"-T", "web", "-s", "/Files/s.bam"}, {"/Files/s.bam"}},
      {{"-T", "web", "-p", "/Files/p.bam", "-s", "/Files/s.bam"}, {"/Files/p.bam"}},
      {{"--json", R"({"type":"web","path":" /Files/j.bam, /Files/k.FQ "})"}, {"/Files/j.bam", "/Files/k.FQ"}},
      {{"-T", "web", "-p", "/Files/p.bam", "--json", R"({"type":"raysync","path":"/Files/j.bam"})"}, {"/Files/p.bam"}},
      {{"-T", "web", "-m", "gui", "-p", "/Files/a.BAM,/Files/a.BAM"}, {"/Files/a.BAM", "/Files/a.BAM"}},
  };
  for (const auto& c : cases) {
    dltest::Rig rig;
    auto r = rig.Run(c.args);
    // A batch that fails validation still ends the process with 0; the failure is in the envelope.
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto env = Json(r.out);
    const jsonv::Value* data = env.get("data");
    ASSERT_NE(data, nullptr) << r.out;
    EXPECT_EQ(data->get("type")->as_string(), "web");
    std::vector<std::string> got;
    for (const auto& item : data->get("failed_items")->as_array()) {
      got.push_back(item.get("path")->as_string());
      EXPECT_EQ(item.get("code")->number(), 1216);
    }
    // Compares order as well as content: the items must come in the order the paths were given.
    EXPECT_EQ(got, c.paths) << r.out;
    EXPECT_EQ(rig.fp.Requests().size(), 0u);
  }
}

// The upper edge of the batch size. BAM names let the full count reach validation without needing
// 10000 look-up rules.
TEST(DataDownloadArgs, TenThousandPathsAreOneBatch) {
  dltest::Rig rig;
  auto r = rig.Run({"--json", "@" + rig.work.Write("p.json", BamPathsJSON(10000))});
  // Prints only the first 500 characters on failure, since the envelope lists 10000 items.
  ASSERT_EQ(r.exit_code, 0) << r.err << r.out.substr(0, 500);
  auto env = Json(r.out);
  const jsonv::Value* data = env.get("data");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->get("total_count")->number(), 10000);
  EXPECT_EQ(data->get("failed_count")->number(), 10000);
  EXPECT_EQ(rig.fp.Requests().size(), 0u);
}

// Shared by the refusals that come from the web method itself: 1215, 1216 and 1217.
constexpr const char* kHint = "请改用镭速、ossutil、tosutil、aws、obsutil 或挂盘下载";
constexpr const char* kNotFoundHint = "请检查 --path 路径是否正确，确认对象未被删除";

// Builds one failed item as the exact text expected, so the keys must stay in this sorted order.
// The arguments are inserted without escaping and must not contain quotes or backslashes.
std::string Item(const std::string& path, int code, const std::string& message, const std::string& hint = kHint) {
  return R"({"code":)" + std::to_string(code) + R"(,"hint":")" + hint + R"(","message":")" + message +
         R"(","path":")" + path + R"("})";
}

// One batch meets every check: a BAM name (never looked up), a folder, a
// file of 200 MiB, one a byte smaller, a path without a record, a relative
// path and a refused look-up. Nothing is downloaded.
TEST(DataDownloadValidation, EveryItemOfAMixedBatch) {
  dltest::Rig rig;
  rig.Record("/Files/raw/dir", R"({"id":"d1","name":"dir","dataType":1,"fileSize":"0"})");
  // 209715200 is 200 * 1024 * 1024. The limit is exclusive: this size is refused, and 209715199 in
  // the next line passes.
  rig.File("/Files/raw/big.bin", "f1", "big.bin", 209715200);
  rig.File("/Files/raw/ok.bin", "f2", "ok.bin", 209715199);
  rig.Lookup("/Files/raw/gone", Answer::Json(R"({"code":0,"data":{"records":[],"total":0}})"));
  // A refused look-up counts against its own path, as 1201, and does not end the batch.
  rig.Lookup("/Files/raw/denied", Answer::Json(R"({"code":401,"msg":"expired"})", 401));
  rig.fp.ExpectEveryRuleUsed();
  auto r = rig.Run({"-T", "web", "-t", "out", "-p",
                    "/Files/raw/x.fastq.gz,/Files/raw/dir,/Files/raw/big.bin,/Files/raw/ok.bin,/Files/raw/gone,"
                    "relative.txt,/Files/raw/denied"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto env = Json(r.out);
  // The envelope reports 1 although the process itself exits with 0.
  EXPECT_EQ(env.get("exit_code")->number(), 1);
  EXPECT_EQ(env.get("message")->as_string(), "提交批次下载任务失败");
  EXPECT_EQ(env.get("error")->get("detail")->get("business_code")->number(), 1214);
  EXPECT_EQ(env.get("error")->get("type")->as_string(), "business_error");
  const std::string nf = "源文件或目录不存在";
  // The items are grouped by check and not in input order: first the name check, then the paths
  // not found (gone, relative.txt, denied), then the folder and the size. Six failures and the one
  // file that passed, ok.bin, make the total of 7.
  EXPECT_EQ(DataText(env), R"({"failed_count":6,"failed_items":[)" +
                               Item("/Files/raw/x.fastq.gz", 1216, "网页下载不支持 FastQ 或 bam 文件") + "," +
                               Item("/Files/raw/gone", 1201, nf, kNotFoundHint) + "," +
                               Item("relative.txt", 1201, nf, kNotFoundHint) + "," +
                               Item("/Files/raw/denied", 1201, nf, kNotFoundHint) + "," +
                               Item("/Files/raw/dir", 1215, "网页下载不支持文件夹") + "," +
                               Item("/Files/raw/big.bin", 1217, "网页下载仅支持 200MB 以下文件") +
                               R"(],"passed_count":1,"status":"validation_failed","target":"out","total_count":7,)"
                               R"("type":"web"})");
  // Seven paths, five look-ups: the FastQ name is refused by its ending, and the relative path is
  // refused without asking.
  EXPECT_EQ(rig.fp.Count("POST", dltest::kMetaQuery), 5u);
  // One failed item holds back the whole batch, so ok.bin is not fetched either.
  EXPECT_EQ(rig.Downloads(), 0u);
  EXPECT_FALSE(std::filesystem::exists(rig.work.path() / "out")) << "nothing is prepared for a rejected batch";
}

TEST(DataDownloadValidation, TableAndNdjson) {
  dltest::Rig rig;
  auto r = rig.Run({"-T", "web", "-p", "/Files/a.bam"}, "table");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Column widths count a Chinese character as two cells. The hint takes 53 cells that way and one
  // blank follows, which gives the 54 dashes above it. The message is in English here but in
  // Chinese in the JSON envelope.
  EXPECT_EQ(r.out, R"(+--------------+----------------------------------------+
|KEY           |                                  VALUE |
+--------------+----------------------------------------+
|Type          |                         business_error |
|Business Code |                                   1214 |
|Message       |       Batch download submission failed |
|API Code      |                                   1214 |
|Hint          |Check the download parameters and retry |
|Retryable     |                                  false |
+--------------+----------------------------------------+

Failed Items:
+-----+------------------------------------------------------+---------------------------------+-------------+
|CODE |HINT                                                  |MESSAGE                          |PATH         |
+-----+------------------------------------------------------+---------------------------------+-------------+
|1216 |请改用镭速、ossutil、tosutil、aws、obsutil 或挂盘下载 |网页下载不支持 FastQ 或 bam 文件 |/Files/a.bam |
+-----+------------------------------------------------------+---------------------------------+-------------+
)");

  r = rig.Run({"-T", "web", "-p", "/Files/a.bam"}, "ndjson");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const size_t nl = r.out.find('\n');
  ASSERT_NE(nl, std::string::npos) << r.out;
  auto first = Json(r.out.substr(0, nl));
  EXPECT_EQ(first.get("status")->as_string(), "validation_failed") << r.out;
  // Everything after the first newline must be exactly this closing line, so a batch with one bad
  // item prints two lines in all.
  EXPECT_EQ(r.out.substr(nl + 1), R"({"status":"end","summary":{"failed":1,"success":0,"total":1}})" "\n");
  EXPECT_EQ(rig.fp.Requests().size(), 0u);
}

}  // namespace
