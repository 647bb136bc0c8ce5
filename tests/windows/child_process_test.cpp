// Starting a child on Windows: arguments arrive exactly as given, the child
// runs in the folder given to it without the secrets of the environment,
// its status comes back, batch files are refused, and the program search
// follows PATHEXT.
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/child_process.h"
#include "platform/utf16_windows.h"
#include "windows_test_util.h"

namespace {

// Lines of each stream in order of arrival. The order between the two streams is not kept.
struct Output {
  std::vector<std::string> out, err;
};

// The line arrives as a view, so it is copied into a string that outlives the callback. A child
// that ran and failed still yields a ChildEnd; ChildError is for one that could not be run.
tl::expected<platform::ChildEnd, platform::ChildError> RunEcho(const platform::ChildSpec& spec, Output& output) {
  return platform::RunChild(spec, [&](platform::Stream s, std::string_view line) {
    (s == platform::Stream::Out ? output.out : output.err).emplace_back(line);
  });
}

TEST(WindowsChild, ArgumentsArriveUnchanged) {
  // Windows hands a child one command line, so spaces, tabs, quotes, empty arguments and
  // backslashes before a quote survive only if quoted correctly. The child's brackets make the
  // empty one visible as [].
  const std::vector<std::string> args = {
      "plain", "two words", "", "say \"hi\"", "trailing\\", "back\\\\slash \\\"q\\\"", "tab\there", "中文 名",
  };
  Output output;
  auto end = RunEcho({.program = ChildEchoPath(), .args = args, .dir = TempDir().path}, output);
  ASSERT_TRUE(end) << end.error().text;
  EXPECT_TRUE(end->Success()) << end->Text();
  ASSERT_EQ(output.out.size(), args.size());
  for (size_t i = 0; i < args.size(); ++i) EXPECT_EQ(output.out[i], "[" + args[i] + "]") << i;
}

TEST(WindowsChild, WorkingFolderStatusAndSecrets) {
  TempDir dir;
  // The child reads this variable to pick its status, so getting 3 back shows that ordinary
  // variables are still passed on while VORN_PAT is withheld.
  SetEnvironmentVariableW(L"CHILD_EXIT", L"3");
  SetEnvironmentVariableW(L"VORN_PAT", L"secret-token");
  Output output;
  auto end = RunEcho({.program = ChildEchoPath(), .args = {}, .dir = dir.path}, output);
  // Cleared before the first ASSERT, which could return early and leave both set for later tests
  // in this process.
  SetEnvironmentVariableW(L"CHILD_EXIT", nullptr);
  SetEnvironmentVariableW(L"VORN_PAT", nullptr);
  ASSERT_TRUE(end) << end.error().text;
  EXPECT_FALSE(end->Success());
  EXPECT_EQ(end->Text(), "exit status 3");
  ASSERT_EQ(output.err.size(), 2u);
  // Drops the four characters "cwd=" and compares as paths, so the kind of separator does not
  // matter.
  EXPECT_EQ(std::filesystem::path(platform::Utf16(output.err[0].substr(4))),
            std::filesystem::path(platform::Utf16(dir.path)));
  EXPECT_EQ(output.err[1], "secret=(none)");
}

TEST(WindowsChild, BatchFilesAreRefused) {
  TempDir dir;
  const std::string bat = dir.path + "\\tool.cmd";
  // The file really exists, so the refusal is not for a missing program. Batch files run through
  // cmd.exe, which would read the & in the argument as a command separator.
  std::ofstream(std::filesystem::path(platform::Utf16(bat))) << "@echo off\r\n";
  Output output;
  auto end = RunEcho({.program = bat, .args = {"a&b"}, .dir = dir.path}, output);
  ASSERT_FALSE(end);
  EXPECT_EQ(end.error().step, platform::ChildError::Step::Start);
}

TEST(WindowsChild, SearchFollowsPathext) {
  TempDir a, b;
  auto touch = [](const std::string& p) { std::ofstream(std::filesystem::path(platform::Utf16(p))) << "x"; };
  touch(a.path + "\\ossutil.bat");
  touch(b.path + "\\ossutil.exe");
  touch(b.path + "\\other.txt");
  const std::string path = "relative;" + a.path + ";" + b.path;
  // PATHEXT lists .BAT on purpose: ossutil.bat must stay unfound even when asked for by its full
  // name.
  SetEnvironmentVariableW(L"PATHEXT", L".COM;.EXE;.BAT;.CMD");
  // The batch file in the first folder never counts.
  EXPECT_EQ(platform::FindExecutable("ossutil", path), b.path + "\\ossutil.exe");
  EXPECT_EQ(platform::FindExecutable("ossutil.exe", path), b.path + "\\ossutil.exe");
  EXPECT_EQ(platform::FindExecutable("ossutil.bat", path), std::nullopt);
  EXPECT_EQ(platform::FindExecutable("other", path), std::nullopt);
  EXPECT_EQ(platform::FindExecutable("sub\\ossutil", path), std::nullopt);
}

TEST(WindowsChild, EnterableFolders) {
  TempDir dir;
  EXPECT_TRUE(platform::CheckEnterable(dir.path));
  auto missing = platform::CheckEnterable(dir.path + "\\none");
  ASSERT_FALSE(missing);
  // Tests only the start of the message, since the reason after the colon comes from the system.
  EXPECT_EQ(missing.error().rfind("chdir " + dir.path + "\\none: ", 0), 0u);
}

}  // namespace
