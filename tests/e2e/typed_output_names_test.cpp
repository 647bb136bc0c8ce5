// Output paths the user types, whose folders Windows would take for a
// device (COM0, "lpt³.x", "CON:") or make under another name (an element
// ending in a dot or a blank): on Windows each is refused by its name
// before anything is made or fetched, a path in the "\\?\" form taken as
// written. Elsewhere these are ordinary names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "container_fixture.h"
#include "e2e/data_download_rig.h"
#include "e2e/image_fixture.h"
#include "jsonv/json.h"
#include "platform/path_text.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace {

#ifdef _WIN32

using testing::StartsWith;

// What a run left in a folder, less vorn's own folders.
std::vector<std::string> Made(const testsupport::TempDir& dir) {
  std::vector<std::string> made;
  for (auto& entry : dir.Tree()) {
    if (!entry.starts_with(".")) made.push_back(std::move(entry));
  }
  return made;
}

// The web download's folder: refused once the records are looked up, before
// any file is asked for, by the element Windows would take for a device.
TEST(TypedOutputNames, WebDownloadFolderNamedAsADevice) {
  dltest::Rig rig;
  rig.File("/Files/a.txt", "f1", "a.txt");
  struct Case {
    std::string target, refused;
  } cases[] = {
      {"COM0", "COM0"},
      {"lpt\u00b3.x", "lpt\u00b3.x"},
      {rig.work.Path("COM\u00b9"), "COM\u00b9"},
      {"CONOUT$", "CONOUT$"},
      {"con.txt", "con.txt"},
      {"CON:", "CON:"},
      {"sub\\LPT0\\deep", "LPT0"},
      {"mid.\\dl", "mid.\\dl"},
  };
  size_t lookups = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    auto r = rig.Run({"-T", "web", "-t", c.target, "-p", "/Files/a.txt"});
    EXPECT_EQ(r.exit_code, 7);
    auto env = dltest::Json(r.out);
    EXPECT_EQ(env.get("error")->get("detail")->get("business_code")->number(), 99999);
    const jsonv::Value* data = env.get("data");
    ASSERT_NE(data, nullptr) << r.out;
    EXPECT_EQ(data->get("error")->as_string(),
              "create target dir: invalid local file name " + jsonv::Write(jsonv::Value(c.refused)));
    EXPECT_EQ(rig.fp.Count("POST", dltest::kMetaQuery), ++lookups);
  }
  EXPECT_EQ(rig.Downloads(), 0u);
  EXPECT_EQ(Made(rig.work), std::vector<std::string>{});
}

// A typed file's folders: a device or a name ending in a dot or a blank is
// refused before the file is asked for; the file's own name as a device
// with a ":" after it is refused as the device is. In the "\\?\" form the
// names stay as written.
TEST(TypedOutputNames, TerminalDownloadTarget) {
  terminaltest::Container k;
  k.Config();
  k.fx.OnDownload("/work/r.csv", {fake::Answer::Text("x,y\n", 200, "application/octet-stream")});
  struct Case {
    std::string target, error;
    bool asked;  // whether the file was asked for
  } cases[] = {
      {"COM0\\r.txt", R"(invalid local file name "COM0")", false},
      {"sub\\lpt\u00b9\\r.txt", "invalid local file name \"lpt\u00b9\"", false},
      {"mid.\\r.txt", R"(invalid local file name "mid.\\r.txt")", false},
      {"a \\b\\r.txt", R"(invalid local file name "a \\b\\r.txt")", false},
      {"CON:", "CON: is not a regular file", true},
      {"com1:", "com1: is not a regular file", true},
  };
  size_t asked = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    auto r = k.Run({"terminal", "download", "-p", "/work/r.csv", "-t", c.target, "--output", "json"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(terminaltest::BusinessCode(r), 83008);
    const jsonv::Value env = terminaltest::Envelope(r);
    const jsonv::Value* data = env.get("data");
    ASSERT_NE(data, nullptr) << r.out;
    EXPECT_EQ(data->get("error")->as_string(), "write local file: " + c.error);
    if (c.asked) ++asked;
    EXPECT_EQ(k.fx.Requests().size(), asked);
  }
  EXPECT_EQ(Made(k.s.env.outer()), std::vector<std::string>{});

  const std::string literal = "\\\\?\\" + k.s.env.outer().Path("mid.") + "\\r.txt";
  auto r = k.Run({"terminal", "download", "-p", "/work/r.csv", "-t", literal, "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  // Only the "\\?\" form reaches a folder whose name ends in a dot (a walk of
  // the plain folder would not get out of it), so the file is read and
  // removed through it.
  const std::filesystem::path file = platform::Utf8Path(literal);
  EXPECT_EQ(testsupport::ReadFile(file), "x,y\n");
  std::error_code ec;
  std::filesystem::remove(file, ec);
  if (!ec) std::filesystem::remove(file.parent_path(), ec);
  ASSERT_FALSE(ec) << ec.message();
  EXPECT_EQ(Made(k.s.env.outer()), std::vector<std::string>{});
}

class TypedExportNames : public imagetest::ImageSession {
 protected:
  TypedExportNames() : ImageSession("ls") {}
};

TEST_F(TypedExportNames, ImageAndWorkflowLists) {
  fp.On("GET", imagetest::kList,
        fake::Answer::Json(R"({"code":0,"data":{"total":1,"record":[{"image_name":"a"}]}})"));
  fp.On("GET", "/workflow/api/v1/workflows/", fake::Answer::Json(R"({"count":1,"workflow_list":[{"name":"w1"}]})"));
  struct Case {
    std::string command, file, error;
  } cases[] = {
      {"image", "COM0\\x.tsv", R"(invalid local file name "COM0")"},
      {"image", "a.\\x.tsv", R"(invalid local file name "a.\\x.tsv")"},
      {"image", "CON:", "CON: is not a regular file"},
      {"workflow", "list \\w.tsv", R"(invalid local file name "list \\w.tsv")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    if (c.command == "workflow") {
      env.WriteConfig(testsupport::SessionConfig(
          {.base_url = fp.BaseURL(),
           .extra = "lang: en\nlanguage: en\nhistory_enabled: false\ncurrent_region: yq\ncurrent_project: P1\n"}));
    }
    auto r = env.Run({c.command, "ls", "--file", c.file});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    const std::string head = c.command == "image" ? "Image" : "Workflow";
    const std::string code = c.command == "image" ? "20001" : "30001";
    EXPECT_THAT(r.err, StartsWith("Error: " + head + " list query failed: 写入文件失败: " + c.error +
                                  "\nbusiness_code: " + code + "\n"));
  }
  EXPECT_EQ(Made(env.outer()), std::vector<std::string>{});
}

#else

// Elsewhere the same names are folders like any other.
TEST(TypedOutputNames, OrdinaryNamesElsewhere) {
  dltest::Rig rig;
  rig.File("/Files/a.txt", "f1", "a.txt", 4);
  rig.Serve("f1", fake::Answer::Generated(4));
  auto r = rig.Run({"-T", "web", "-t", "sub/LPT0/mid./CON:", "-p", "/Files/a.txt"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(testsupport::ReadFile(rig.work.Path("sub/LPT0/mid./CON:/a.txt")), fake::PatternText(0, 4));
}

#endif

}  // namespace
