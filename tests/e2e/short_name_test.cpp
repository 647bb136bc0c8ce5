// Windows gives a long file name a short 8.3 alias ("REPO~MN3.PDF" for
// "report final version.pdf" under Wine) and opens, renames and replaces
// through either. A name that the disk holds another file under is refused
// per file as an invalid local name, before anything is asked for: the file
// of the long name keeps its bytes, and no file is reported written twice.
// The alias is read from the system once the long-named file exists.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "container_fixture.h"
#include "data_download_rig.h"
#include "e2e/image_fixture.h"
#include "platform/path_text.h"
#include "platform/utf16_windows.h"
#include "support/fake_platform.h"
#include "windows/short_name.h"

namespace {

using dltest::Json;
using fake::Answer;

// The alias a file of the long name gets in the folder `dir`: the file is
// made, its short name read, and the file removed again unless `keep`.
std::string AliasIn(const std::filesystem::path& dir, bool keep) {
  std::filesystem::create_directories(dir);
  const std::filesystem::path long_file = dir / platform::Utf8Path(kLongName);
  std::ofstream(long_file, std::ios::binary) << "mine";
  const std::string alias = ShortNameOf(platform::PathText(long_file));
  EXPECT_NE(alias, kLongName);
  EXPECT_FALSE(alias.empty());
  if (!keep) std::filesystem::remove(long_file);
  return alias;
}

// The refusal as the JSON output writes it.
std::string Refusal(const std::string& name) { return R"(invalid local file name \")" + name + R"(\")"; }

// The long name and then its alias in one batch: the first is written, the
// second refused before its request; one file is left, with the first's
// bytes.
TEST(ShortNameAlias, SecondNameOfOneFileInABatchIsRefused) {
  dltest::Rig rig;
  const std::string alias = AliasIn(rig.work.path() / "dl", false);
  rig.File("/Files/a", "f1", kLongName, 7);
  rig.File("/Files/b", "f2", alias, 5);
  rig.Serve("f1", Answer::Generated(7));
  rig.Serve("f2", Answer::Generated(5));  // never asked for
  auto r = rig.Run({"-T", "web", "-t", "dl", "-p", "/Files/a,/Files/b"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(dltest::DataText(Json(r.out)),
            R"({"failed_count":1,"files":[)" +
                dltest::Result("/Files/a", kLongName, std::string("dl\\") + kLongName, 7) + "," +
                dltest::Result("/Files/b", alias, "", 0, Refusal(alias)) +
                R"(],"status":"completed","success_count":1,"target":"dl","total_count":2,"type":"web"})");
  EXPECT_EQ(rig.Downloads(), 1u);
  EXPECT_EQ(testsupport::ReadFile(platform::Utf8Path(rig.work.Path(std::string("dl/") + kLongName))),
            fake::PatternText(0, 7));
  EXPECT_EQ(rig.work.Tree(), (std::vector<std::string>{"dl", std::string("dl/") + kLongName}));
}

// A remote file named as the alias of the user's file, alone: refused, and
// the user's file stays as it was.
TEST(ShortNameAlias, AliasOfTheUsersFileIsRefused) {
  dltest::Rig rig;
  const std::string alias = AliasIn(rig.work.path() / "dl", true);
  rig.File("/Files/b", "f2", alias, 5);
  rig.Serve("f2", Answer::Generated(5));  // never asked for
  auto r = rig.Run({"-T", "web", "-t", "dl", "-p", "/Files/b"});
  EXPECT_EQ(dltest::DataText(Json(r.out)),
            R"({"failed_count":1,"files":[)" + dltest::Result("/Files/b", alias, "", 0, Refusal(alias)) +
                R"(],"status":"completed","success_count":0,"target":"dl","total_count":1,"type":"web"})")
      << r.err;
  EXPECT_EQ(rig.Downloads(), 0u);
  EXPECT_EQ(testsupport::ReadFile(platform::Utf8Path(rig.work.Path(std::string("dl/") + kLongName))), "mine");
  EXPECT_EQ(rig.work.Tree(), (std::vector<std::string>{"dl", std::string("dl/") + kLongName}));
}

// A typed output that is the alias of another file: `terminal download -t`
// and an export through --file refuse it, and the file stays as it was.
TEST(ShortNameAlias, TypedOutputThatIsAnAliasIsRefused) {
  {
    terminaltest::Container k;
    k.Config();
    k.fx.OnDownload("/work/r.csv", {Answer::Text("x,y\n", 200, "application/octet-stream")});
    const std::string alias = AliasIn(k.s.env.home() / "out", true);
    auto r = k.Run({"terminal", "download", "-p", "/work/r.csv", "-t", "out\\" + alias, "--output", "json"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_EQ(terminaltest::BusinessCode(r), 83008);
    EXPECT_EQ(terminaltest::DataJSON(r), R"({"error":"write local file: invalid local file name \"out\\\\)" + alias +
                                              R"(\""})");
    EXPECT_EQ(testsupport::ReadFile(k.s.env.home() / "out" / platform::Utf8Path(kLongName)), "mine");
    EXPECT_EQ(k.fx.RequestsTo("GET", "/files/download").size(), 0u);
  }
  {
    fake::FakePlatform fp;
    testsupport::VornEnv env;
    env.WriteConfig(testsupport::SessionConfig(
        {.base_url = fp.BaseURL(), .extra = "lang: en\nlanguage: en\ncurrent_project: P1234\n"}));
    fp.On("GET", imagetest::kList, Answer::Json(R"({"code":0,"data":{"total":1,"record":[{"image_name":"a"}]}})"));
    const std::string alias = AliasIn(env.home() / "out", true);
    auto r = env.Run({"image", "ls", "--file", "out\\" + alias});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_EQ(r.err.rfind("Error: Image list query failed: 写入文件失败: invalid local file name \"out\\\\" + alias +
                              "\"\nbusiness_code: 20001\n",
                          0),
              0u)
        << r.err;
    EXPECT_EQ(testsupport::ReadFile(env.home() / "out" / platform::Utf8Path(kLongName)), "mine");
  }
}

}  // namespace

#endif  // _WIN32
