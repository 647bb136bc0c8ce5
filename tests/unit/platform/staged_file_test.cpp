// A staged file takes its target's place only when committed; until then,
// and after a failure, a give-up or an interrupting signal, the target stays
// as it was and nothing is left beside it.
#include "platform/staged_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::StagedFile;

class StagedFiles : public testsupport::TempDirTest {
 protected:
  // What the folder holds, as names.
  std::vector<std::string> Names() const { return tmp_.Tree(); }
};

TEST_F(StagedFiles, ReplacesTheTargetOnlyOnCommitAndKeepsItsBits) {
  const std::string target = Write("a.txt", "the earlier content", 0640);
  auto file = StagedFile::Begin(target, 0666);
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(fs::path(file->temp_path()).parent_path(), fs::path(target).parent_path());
  EXPECT_TRUE(fs::path(file->temp_path()).filename().string().starts_with(".a.txt.vorn-")) << file->temp_path();
  ASSERT_TRUE(file->Write("new"));
  ASSERT_TRUE(file->Write(" content"));
  EXPECT_EQ(testsupport::ReadFile(target), "the earlier content");
  EXPECT_EQ(Names().size(), 2u);
  ASSERT_TRUE(file->Commit());
  EXPECT_EQ(testsupport::ReadFile(target), "new content");
  EXPECT_EQ(testsupport::FileMode(target), 0640u);
  EXPECT_EQ(Names(), std::vector<std::string>{"a.txt"});
}

TEST_F(StagedFiles, ANewFileHasTheModeLessTheUmask) {
  const mode_t umask_bits = ::umask(027);
  auto file = StagedFile::Begin(Path("new.txt"), 0666);
  ASSERT_TRUE(file) << file.error();
  ASSERT_TRUE(file->Write("x"));
  ASSERT_TRUE(file->Commit());
  ::umask(umask_bits);
  EXPECT_EQ(testsupport::FileMode(Path("new.txt")), 0640u);
}

TEST_F(StagedFiles, AFileGivenUpLeavesTheTargetAsItWas) {
  const std::string target = Write("a.txt", "kept", 0600);
  {
    auto file = StagedFile::Begin(target, 0666);
    ASSERT_TRUE(file) << file.error();
    ASSERT_TRUE(file->Write("lost"));
  }
  EXPECT_EQ(testsupport::ReadFile(target), "kept");
  EXPECT_EQ(Names(), std::vector<std::string>{"a.txt"});
  {
    auto file = StagedFile::Begin(Path("never.txt"), 0666);
    ASSERT_TRUE(file) << file.error();
    file->Discard();
    file->Discard();
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"a.txt"});
}

// What cannot be written is refused before any file is made, and stays.
TEST_F(StagedFiles, RefusesATargetThatCannotBeWritten) {
  Write("folder/inside", "x");
  Write("plain", "x");
  fs::create_symlink(Path("plain"), Path("link"));
  fs::create_symlink(Path("nowhere"), Path("dangling"));
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  struct Case {
    std::string target;
    std::string refusal;
  } cases[] = {
      {Path("folder"), "open " + Path("folder") + ": is a directory"},
      {Path("link"), Path("link") + " is a symbolic link; refusing to follow it"},
      {Path("dangling"), Path("dangling") + " is a symbolic link; refusing to follow it"},
      {Path("fifo"), Path("fifo") + " is not a regular file"},
      {Path("plain/under"), "open " + Path("plain/under") + ": not a directory"},
      {Path("missing/a.txt"), "open " + Path("missing/a.txt") + ": no such file or directory"},
  };
  const auto before = Names();
  for (const auto& c : cases) {
    auto file = StagedFile::Begin(c.target, 0666);
    EXPECT_EQ(file ? "begun" : file.error(), c.refusal);
  }
  EXPECT_EQ(Names(), before);
  EXPECT_EQ(testsupport::ReadFile(Path("plain")), "x");
}

// The temporary name keeps the start of the target's name, cut where a
// character starts, and stays short whatever the name's length.
TEST_F(StagedFiles, TheTemporaryNameStaysShort) {
  struct Case {
    std::string name;
    std::string kept;
  } cases[] = {
      {std::string(250, 'n'), std::string(40, 'n')},
      {[] { std::string s; for (int i = 0; i < 30; ++i) s += "样"; return s; }(),
       [] { std::string s; for (int i = 0; i < 13; ++i) s += "样"; return s; }()},
  };
  for (const auto& c : cases) {
    auto file = StagedFile::Begin(Path(c.name), 0666);
    ASSERT_TRUE(file) << file.error();
    const std::string temp = fs::path(file->temp_path()).filename().string();
    EXPECT_EQ(temp.substr(0, temp.size() - 8), "." + c.kept + ".vorn-");
    ASSERT_TRUE(file->Commit());
    EXPECT_TRUE(fs::exists(Path(c.name)));
  }
}

// A process ended by SIGINT, SIGTERM or SIGHUP while a staged file is open
// ends as the signal ends it (or as the handler it had says), and leaves no
// temporary file; the target stays as it was. Once no staged file is open,
// the signals are as they were.
TEST_F(StagedFiles, ASignalRemovesTheTemporaryFile) {
  const std::string target = Write("a.txt", "kept");
  struct Case {
    const char* name;
    int sig;
    bool own_handler;  // the process had a handler of its own, which ends it with status 7
  } cases[] = {
      {"SIGINT", SIGINT, false},
      {"SIGTERM", SIGTERM, false},
      {"SIGHUP", SIGHUP, false},
      {"SIGTERM with a handler", SIGTERM, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (c.own_handler) ::signal(c.sig, [](int) { _exit(7); });
      auto file = StagedFile::Begin(target, 0666);
      if (!file || !file->Write("lost")) _exit(1);
      if (::write(ready[1], "r", 1) != 1) _exit(1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char got = 0;
    ASSERT_EQ(::read(ready[0], &got, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(Names().size(), 2u);
    ASSERT_EQ(::kill(pid, c.sig), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (c.own_handler) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << status;
    }
    EXPECT_EQ(testsupport::ReadFile(target), "kept");
    EXPECT_EQ(Names(), std::vector<std::string>{"a.txt"});
  }

  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGINT, nullptr, &before), 0);
  {
    auto file = StagedFile::Begin(Path("b.txt"), 0666);
    ASSERT_TRUE(file) << file.error();
    struct sigaction during {};
    ASSERT_EQ(sigaction(SIGINT, nullptr, &during), 0);
    EXPECT_NE(during.sa_handler, before.sa_handler);
  }
  struct sigaction after {};
  ASSERT_EQ(sigaction(SIGINT, nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
