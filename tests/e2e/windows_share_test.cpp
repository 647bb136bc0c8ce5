// Outputs typed as a path on a network share ("\\srv\share\...", also with
// forward slashes and past 260 characters) or in the "\\?\" form land where
// the output says, and nothing lands under the working drive's root.
// Windows only: tests/windows/share_run.sh runs each test with a folder of
// its own on the share that scripts/test-windows maps, and a drive mapped
// into that folder as the working drive, so that a file written off the
// share shows up in the folder.
#ifdef _WIN32
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "container_fixture.h"
#include "e2e/data_download_rig.h"
#include "e2e/image_fixture.h"
#include "jsonv/json.h"
#include "platform/path_lookup.h"
#include "platform/path_text.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The test's folder on the share and the drive mapped into it.
struct Share {
  // No trailing backslash: the relative paths appended to it bring their own leading one.
  std::string unc;    // "\\srv\share\<test>"
  // Letter and colon only, so "\\work" appended to it gives an absolute path on that drive.
  std::string drive;  // "P:"

  // Working directory of the commands run here. It lies on the mapped drive, so a target wrongly
  // resolved against that drive's root lands beside "work", where Tree lists it.
  fs::path work() const { return platform::Utf8Path(drive + "\\work"); }
  // The same path with forward slashes.
  std::string Slashed(std::string rel) const {
    // The replacement covers the prefix too: "\\srv\share\t" with "\a" becomes "//srv/share/t/a".
    std::string out = unc + rel;
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
  }
  // substr(2) drops the two leading backslashes, which the "UNC\" form does without:
  // "\\srv\share\t" with "\a" becomes "\\?\UNC\srv\share\t\a".
  std::string LongUnc(const std::string& rel) const { return "\\\\?\\UNC\\" + unc.substr(2) + rel; }
  std::string LongDrive(const std::string& rel) const { return "\\\\?\\" + drive + rel; }
  // Everything in the folder, "/"-separated, sorted. Listed through the
  // platform's wide calls, which reach past 260 characters.
  std::vector<std::string> Tree() const {
    std::vector<std::string> out;
    // Held in a std::function so that the lambda can call itself. `dir` must end in a backslash,
    // as names are appended directly; `rel` is empty at the top and ends in "/" below it.
    const std::function<void(const std::string&, const std::string&)> walk = [&](const std::string& dir,
                                                                                 const std::string& rel) {
      // A folder that can't be listed fails the test instead of passing for an empty one.
      EXPECT_TRUE(platform::ForEachName(dir, [&](const std::string& name) {
        const std::string path = dir + name;
        out.push_back(rel + name);
        auto info = platform::PathInfoOf(path);
        if (info && info->folder) walk(path + "\\", rel + name + "/");
      })) << dir;
    };
    walk(drive + "\\", "");
    // The tests sort their expected names the same way, so the two lists compare element by
    // element.
    std::sort(out.begin(), out.end());
    return out;
  }
  // Reads through the mapped drive, not through the path given to the command, so the check
  // doesn't depend on the spelling under test.
  std::string Read(const std::string& rel) const { return testsupport::ReadFile(platform::Utf8Path(drive + rel)); }
};

// The share of this test, or nothing when it runs without one.
std::optional<Share> TheShare() {
  // Both variables are needed; with either unset the tests are skipped, not failed.
  const char* unc = std::getenv("VORN_TEST_SHARE");
  const char* drive = std::getenv("VORN_TEST_SHARE_DRIVE");
  if (unc == nullptr || drive == nullptr) return std::nullopt;
  Share s{unc, drive};
  fs::create_directories(s.work());
  return s;
}

// Declares the variable and may return from the enclosing function, so it belongs at the top level
// of a test body; in a helper it would leave only the helper.
#define REQUIRE_SHARE(share)                                                             \
  const std::optional<Share> share = TheShare();                                         \
  if (!share) GTEST_SKIP() << "no share mapped: run by tests/windows/share_run.sh";

// A folder path of `depth` elements of 20 characters, "\"-separated.
std::string Deep(int depth) {
  // Counting from 1000 keeps the number at four digits, so each element is 20 characters with its
  // backslash and Deep(16) is 320.
  std::string out;
  for (int i = 0; i < depth; ++i) out += "\\folder-" + std::to_string(1000 + i) + "-abcdefg";
  return out;
}

// The names Tree shows for one written file: each parent folder, then the file. "\q1\t.txt" gives
// "q1" and "q1/t.txt". The path must start with a separator, which the search from index 1 skips.
std::vector<std::string> Folders(std::string path) {
  std::vector<std::string> out;
  std::replace(path.begin(), path.end(), '\\', '/');
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    out.push_back(path.substr(1, at - 1));
  }
  out.push_back(path.substr(1));
  return out;
}

TEST(ShareOutputs, TerminalDownload) {
  REQUIRE_SHARE(share);
  terminaltest::Container k;
  k.Config();
  k.fx.OnDownload("/work/r.csv", {fake::Answer::Text("x,y\n", 200, "application/octet-stream")});
  // 320 + 6 characters before the share's prefix is added, so past 260 however short that is.
  const std::string deep = Deep(16) + "\\t.txt";  // 370 characters on the share
  struct Case {
    std::string target, written;
  } cases[] = {
      {share->unc + "\\t.txt", "\\t.txt"},
      {share->Slashed("\\sub\\t.txt"), "\\sub\\t.txt"},
      {share->unc + "\\x\\..\\u.txt", "\\u.txt"},
      {share->LongDrive("\\q1\\t.txt"), "\\q1\\t.txt"},
      {share->LongUnc("\\q2\\t2.txt"), "\\q2\\t2.txt"},
      {share->unc + deep, deep},
  };
  std::vector<std::string> tree = {"work"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    auto r = k.s.env.Run({"terminal", "download", "-p", "/work/r.csv", "-t", c.target, "--output", "json"}, "",
                         testsupport::kRunLimit, share->work());
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const jsonv::Value env = terminaltest::Envelope(r);
    const jsonv::Value* data = env.get("data");
    ASSERT_NE(data, nullptr) << r.out;
    EXPECT_EQ(data->get("status")->as_string(), "ok");
    // The target is reported as typed, with its slashes, ".." or "\\?\" prefix unchanged.
    EXPECT_EQ(data->get("target")->as_string(), c.target);
    EXPECT_EQ(share->Read(c.written), "x,y\n");
    for (const std::string& f : Folders(c.written)) tree.push_back(f);
  }
  std::sort(tree.begin(), tree.end());
  // Cases sharing a parent folder would each push it, while Tree lists it once.
  tree.erase(std::unique(tree.begin(), tree.end()), tree.end());
  // Equality catches strays as well as missing files, so the folder must hold nothing from an
  // earlier run.
  EXPECT_EQ(share->Tree(), tree);
}

TEST(ShareOutputs, WebDownload) {
  REQUIRE_SHARE(share);
  dltest::Rig rig;
  rig.File("/Files/d/a.txt", "f1", "a.txt", 6);
  rig.Serve("f1", fake::Answer::Generated(6));
  // Here the target is a folder and `local_path` the file reported in it: forward slashes come
  // back as backslashes, the "\\?\" prefix stays, and a trailing backslash is not doubled.
  struct Case {
    std::string target, local_path, folder;
  } cases[] = {
      {share->unc + "\\dl", share->unc + "\\dl\\a.txt", "dl"},
      {share->Slashed("\\dl2"), share->unc + "\\dl2\\a.txt", "dl2"},
      {share->LongUnc("\\dl3"), share->LongUnc("\\dl3\\a.txt"), "dl3"},
      {share->LongDrive("\\dl4\\"), share->LongDrive("\\dl4\\a.txt"), "dl4"},
  };
  std::vector<std::string> tree = {"work"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    auto r = rig.env.Run({"data", "download", "-T", "web", "-p", "/Files/d/a.txt", "-t", c.target, "--output", "json"},
                         "", testsupport::kRunLimit, share->work());
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const jsonv::Value env = dltest::Json(r.out);
    const jsonv::Value* data = env.get("data");
    ASSERT_NE(data, nullptr) << r.out;
    EXPECT_EQ(data->get("target")->as_string(), c.target);
    const auto& files = data->get("files")->as_array();
    ASSERT_EQ(files.size(), 1u) << r.out;
    EXPECT_EQ(files[0].get("status")->as_string(), "success") << r.out;
    EXPECT_EQ(files[0].get("local_path")->as_string(), c.local_path);
    EXPECT_EQ(share->Read("\\" + c.folder + "\\a.txt"), fake::PatternText(0, 6));
    tree.insert(tree.end(), {c.folder, c.folder + "/a.txt"});
  }
  std::sort(tree.begin(), tree.end());
  EXPECT_EQ(share->Tree(), tree);
}

class ShareExports : public imagetest::ImageSession {
 protected:
  ShareExports() : ImageSession("ls") {}
};

TEST_F(ShareExports, ImageLs) {
  REQUIRE_SHARE(share);
  fp.On("GET", imagetest::kList,
        fake::Answer::Json(R"({"code":0,"data":{"total":1,"record":[{"image_name":"a"}]}})"));
  // The record has only a name, so the row is "a", a URL of just ":latest" and five empty columns.
  const std::string want = "镜像名称\t镜像URL\t标签\t编程环境\t创建人\t创建时间\t描述\na\t:latest\t\t\t\t\t\n";
  struct Case {
    std::string file, written;
  } cases[] = {
      {share->unc + "\\images.tsv", "images.tsv"},
      {share->LongUnc("\\i2.tsv"), "i2.tsv"},
      {share->LongDrive("\\i3.tsv"), "i3.tsv"},
  };
  std::vector<std::string> tree = {"work"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto r = env.Run({"image", "ls", "--file", c.file, "--output", "json"}, "", testsupport::kRunLimit,
                     share->work());
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    // Hides the fixture's `env` for the rest of the loop body, so the command has to run before
    // it.
    const jsonv::Value env = Json(r);
    const jsonv::Value* file = Data(env).get("file");
    ASSERT_NE(file, nullptr) << r.out;
    EXPECT_EQ(file->as_string(), c.file);
    EXPECT_EQ(share->Read("\\" + c.written), want);
    tree.push_back(c.written);
  }
  std::sort(tree.begin(), tree.end());
  EXPECT_EQ(share->Tree(), tree);
}

}  // namespace
#endif
