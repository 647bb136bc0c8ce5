// A staged file takes its target's place only when committed; until then,
// and after a failure, a give-up or an interrupting signal, the target stays
// as it was and nothing is left beside it.
#include "platform/staged_file.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "support/ending_signals.h"
#include "support/file_owner.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::StagedFile;

class StagedFiles : public testsupport::TempDirTest {
 protected:
  // What the folder holds, as names.
  std::vector<std::string> Names() const { return tmp_.Tree(); }
  // A home folder of uid 65534 in the folder, which every user may pass
  // through (needs root).
  std::string NobodysHome() {
    fs::permissions(tmp_.path(), fs::perms(0755));
    const std::string home = Path("home");
    fs::create_directory(home);
    if (::chown(home.c_str(), 65534, 65534) != 0) ADD_FAILURE() << "chown " << home;
    return home;
  }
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
  // No one else may write into it before it is whole.
  EXPECT_EQ(testsupport::FileMode(file->temp_path()), 0600u);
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

// A process ended by a signal whose default ends it (the interrupt,
// termination and hang-up signals, a broken pipe, a file-size limit passed,
// the timers and the user signals) while a staged file is open ends as the
// signal ends it (or as the handler it had says), and leaves no temporary
// file; the target stays as it was. A signal the process ignored stays
// ignored. Once no staged file is open, the signals are as they were.
TEST_F(StagedFiles, ASignalRemovesTheTemporaryFile) {
  const std::string target = Write("a.txt", "kept");
  enum class Before { kDefault, kOwnHandler, kIgnored };
  struct Case {
    std::string name;
    int sig;
    Before before = Before::kDefault;  // kOwnHandler: a handler that ends the process with status 7
  };
  std::vector<Case> cases;
  for (const auto& s : testsupport::kEndingSignals) cases.push_back({s.name, s.sig});
  cases.push_back({"SIGTERM with a handler", SIGTERM, Before::kOwnHandler});
  // Sent before SIGTERM: had it not been ignored, it would have ended the
  // process first (the lower number is delivered first).
  cases.push_back({"SIGUSR1 ignored", SIGUSR1, Before::kIgnored});
  // SIGQUIT and SIGXFSZ would leave a core dump.
  struct rlimit old_core {};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &old_core), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const struct rlimit no_core {0, old_core.rlim_max};
      (void)setrlimit(RLIMIT_CORE, &no_core);
      // As a new process finds them, whatever an earlier test in this one
      // left (a broken pipe ignored, say).
      ::signal(c.sig, SIG_DFL);
      ::signal(SIGTERM, SIG_DFL);
      if (c.before == Before::kOwnHandler) ::signal(c.sig, [](int) { _exit(7); });
      if (c.before == Before::kIgnored) ::signal(c.sig, SIG_IGN);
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
    if (c.before == Before::kIgnored) {
      ASSERT_EQ(::kill(pid, SIGTERM), 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    switch (c.before) {
      case Before::kDefault: EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << status; break;
      case Before::kOwnHandler: EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status; break;
      case Before::kIgnored: EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status; break;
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

// Runs `work` in a child process, as uid and gid 65534 without other groups
// when `as_nobody`, and gives back the text it returned.
std::string InChild(bool as_nobody, const std::function<std::string()>& work) {
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid < 0) return "no fork";
  if (pid == 0) {
    ::close(out[0]);
    std::string said;
    if (as_nobody && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                      ::setresuid(65534, 65534, 65534) != 0)) {
      said = "cannot become uid 65534";
    } else {
      said = work();
    }
    (void)!::write(out[1], said.data(), said.size());
    _exit(0);
  }
  ::close(out[1]);
  std::string said;
  char buf[4096];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? said : "ended by a signal: " + said;
}

// One staged file written whole: the error, or "done".
std::string WriteWhole(const std::string& target, const std::string& text, std::string* temp = nullptr) {
  auto file = StagedFile::Begin(target, 0666);
  if (!file) return file.error();
  if (temp != nullptr) *temp = file->temp_path();
  if (auto wrote = file->Write(text); !wrote) return wrote.error();
  auto done = file->Commit();
  return done ? "done" : done.error();
}

// The names in a folder, sorted.
std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Where a rename cannot keep what the target is (its folder takes no new
// file, a sticky folder, another user's file), the whole file is copied into
// the target, which keeps its owner, group, mode and inode; where it can,
// the renamed file takes the target's owner, group and permission bits. A
// file given up leaves the target as it was and no temporary file anywhere.
TEST_F(StagedFiles, WhereARenameCannotTheFileIsCopiedIn) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root: the cases run as another user than the folders' owners";
  }
  const std::string home = NobodysHome();
  const std::string cache = home + "/.cache/vorn";
  enum class Way { kInPlace, kRenamed };
  struct Case {
    const char* name;
    bool as_nobody;  // the writer is uid 65534, else root
    unsigned folder_mode;
    uid_t folder_uid;
    gid_t folder_gid;
    testsupport::FileOwner file;  // the target's owner, group and mode (the inode unused)
    Way way;
    const char* temp_in;  // where the temporary file stands meanwhile: "beside" or "cache"
  } cases[] = {
      {"a sticky folder, another user's writable file", true, 01777, 0, 0, {0, 0, 0666, 0}, Way::kInPlace, "beside"},
      {"a read-only folder, a writable file", true, 0555, 65534, 65534, {65534, 65534, 0640, 0}, Way::kInPlace,
       "cache"},
      {"root over a user's file in a set-group-id folder", false, 02775, 65534, 100, {65534, 65534, 0640, 0},
       Way::kRenamed, "beside"},
      {"root over a set-user-id file: the bit goes", false, 0755, 0, 0, {65534, 65534, 04750, 0}, Way::kRenamed,
       "beside"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool given_up : {false, true}) {
      const std::string dir = Path("d" + std::to_string(n++));
      fs::create_directory(dir);
      const std::string target = dir + "/a.bin";
      std::ofstream(target) << "the earlier content, longer than the new one";
      ASSERT_EQ(::chown(target.c_str(), c.file.uid, c.file.gid), 0);
      ASSERT_EQ(::chmod(target.c_str(), c.file.mode), 0);
      ASSERT_EQ(::chown(dir.c_str(), c.folder_uid, c.folder_gid), 0);
      ASSERT_EQ(::chmod(dir.c_str(), c.folder_mode), 0);
      const testsupport::FileOwner before = testsupport::OwnerOf(target);
      const std::string said = InChild(c.as_nobody, [&] {
        ::setenv("HOME", home.c_str(), 1);
        auto file = StagedFile::Begin(target, 0666);
        if (!file) return file.error();
        const std::string temp = file->temp_path();
        const std::string where = temp.starts_with(dir + "/.a.bin.vorn-") ? "beside"
                                  : temp.starts_with(cache + "/.a.bin.vorn-") ? "cache"
                                                                                : temp;
        if (auto wrote = file->Write("new"); !wrote) return wrote.error();
        if (given_up) return where + " given up";
        auto done = file->Commit();
        return where + " " + (done ? "done" : done.error());
      });
      EXPECT_EQ(said, std::string(c.temp_in) + (given_up ? " given up" : " done"));
      const testsupport::FileOwner after = testsupport::OwnerOf(target);
      EXPECT_EQ(testsupport::ReadFile(target), given_up ? "the earlier content, longer than the new one" : "new");
      if (given_up || c.way == Way::kInPlace) {
        EXPECT_EQ(after, before);
      } else {
        EXPECT_EQ(after.uid, before.uid);
        EXPECT_EQ(after.gid, before.gid);
        EXPECT_EQ(after.mode, before.mode & 0777);
        EXPECT_NE(after.inode, before.inode);
      }
      ::chmod(dir.c_str(), 0755);
      EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"a.bin"});
      EXPECT_TRUE(!fs::exists(cache) || fs::is_empty(cache));
    }
  }
}

// A copy into the target that fails on the way (here a file-size limit met
// half way) is the one failure that leaves the target incomplete: the file
// fails with the copy's error, what was written stays, the temporary copy goes.
TEST_F(StagedFiles, AFailedCopyIntoTheTargetKeepsWhatItWrote) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root: runs as uid 65534 in a folder it cannot write";
  }
  const std::string home = NobodysHome();
  const std::string dir = Path("ro");
  fs::create_directory(dir);
  const std::string target = dir + "/a.bin";
  std::ofstream(target) << "the earlier content";
  ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
  const testsupport::FileOwner before = testsupport::OwnerOf(target);
  EXPECT_EQ(InChild(true, [&] {
              ::setenv("HOME", home.c_str(), 1);
              auto file = StagedFile::Begin(target, 0666);
              if (!file) return file.error();
              if (auto wrote = file->Write("0123456789"); !wrote) return wrote.error();
              ::signal(SIGXFSZ, SIG_IGN);
              const struct rlimit four {4, 4};
              if (::setrlimit(RLIMIT_FSIZE, &four) != 0) return std::string("no limit");
              auto done = file->Commit();
              return done ? std::string("done") : done.error();
            }),
            "write " + target + ": file too large");
  EXPECT_EQ(testsupport::ReadFile(target), "0123");
  EXPECT_EQ(testsupport::OwnerOf(target), before);
  EXPECT_TRUE(fs::is_empty(home + "/.cache/vorn"));
}

// A new file in a folder that takes none is refused as before; a file
// planted at the target while the copy was being written is refused when
// the copy would take its place, and nothing goes through it.
TEST_F(StagedFiles, RefusedAtEitherEnd) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root: runs as uid 65534 in a folder it cannot write";
  }
  const std::string home = NobodysHome();
  const std::string dir = Path("ro");
  fs::create_directory(dir);
  ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
  EXPECT_EQ(InChild(true, [&] {
              ::setenv("HOME", home.c_str(), 1);
              return WriteWhole(dir + "/new.bin", "x");
            }),
            "create temporary file beside " + dir + "/new.bin: permission denied");
  EXPECT_TRUE(fs::is_empty(dir));

  const std::string target = Write("a.txt", "kept");
  const std::string victim = Write("victim", "victim's");
  auto file = StagedFile::Begin(target, 0666);
  ASSERT_TRUE(file) << file.error();
  ASSERT_TRUE(file->Write("new"));
  fs::remove(target);
  fs::create_symlink(victim, target);
  auto done = file->Commit();
  EXPECT_EQ(done ? "done" : done.error(), target + " is a symbolic link; refusing to follow it");
  EXPECT_TRUE(fs::is_symlink(target));
  EXPECT_EQ(testsupport::ReadFile(victim), "victim's");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "home", "ro", "victim"}));
}

// A staged file works in the folder its target was in when it began: a
// folder moved meanwhile (and another put in its place) gets the file or
// loses the temporary file, whichever way it ends, even by a signal; the
// folder now at that path is left alone.
TEST_F(StagedFiles, TheFolderMovedMeanwhileIsTheOneWritten) {
  enum class End { kCommitted, kGivenUp, kSignal };
  const struct Case {
    const char* name;
    End end;
    bool replaces;
  } cases[] = {
      {"a file replaced", End::kCommitted, true}, {"a new file", End::kCommitted, false},
      {"given up", End::kGivenUp, true},          {"SIGTERM", End::kSignal, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = Path("d" + std::to_string(n));
    const std::string moved = Path("moved" + std::to_string(n++));
    const std::string target = dir + "/a.txt";
    if (c.replaces) Write(target, "kept", 0640);
    fs::create_directories(dir);
    const auto swap = [&] {
      fs::rename(dir, moved);
      Write(target, "the new folder's");
    };
    std::string said;
    if (c.end == End::kSignal) {
      int ready[2];
      ASSERT_EQ(::pipe(ready), 0);
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        auto file = StagedFile::Begin(target, 0666);
        if (!file || !file->Write("lost") || ::write(ready[1], "r", 1) != 1) _exit(1);
        for (;;) ::pause();
      }
      ::close(ready[1]);
      char got = 0;
      ASSERT_EQ(::read(ready[0], &got, 1), 1);
      ::close(ready[0]);
      swap();
      ASSERT_EQ(::kill(pid, SIGTERM), 0);
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    } else {
      auto file = StagedFile::Begin(target, 0666);
      ASSERT_TRUE(file) << file.error();
      ASSERT_TRUE(file->Write("new"));
      swap();
      if (c.end == End::kCommitted) {
        auto done = file->Commit();
        ASSERT_TRUE(done) << done.error();
      }
    }
    EXPECT_EQ(NamesIn(moved), (c.replaces || c.end == End::kCommitted) ? std::vector<std::string>{"a.txt"}
                                                                        : std::vector<std::string>{});
    if (c.end == End::kCommitted) {
      EXPECT_EQ(testsupport::ReadFile(moved + "/a.txt"), "new");
    } else {
      EXPECT_EQ(testsupport::ReadFile(moved + "/a.txt"), "kept");
    }
    if (c.replaces) {
      EXPECT_EQ(testsupport::FileMode(moved + "/a.txt"), 0640u);
    }
    EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(testsupport::ReadFile(target), "the new folder's");
  }
}

// A file with an access list is renamed over, and the new file takes its
// list after its owner, group and mode: those of the file that stood there
// when it began, also where another file was put in its place meanwhile.
TEST_F(StagedFiles, RenamedOverAFileWithAnAccessListTakingTheList) {
  const std::string list = testsupport::AccessListOf0640WithUser1000();
  for (const bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "another file renamed over it" : "kept");
    const std::string target = Write("a.txt", "the earlier content", 0640);
    if (::setxattr(target.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0) {
      GTEST_SKIP() << "the file system keeps no access lists: " << std::strerror(errno);
    }
    const struct stat before = [&] { struct stat st {}; ::stat(target.c_str(), &st); return st; }();
    auto file = StagedFile::Begin(target, 0666);
    ASSERT_TRUE(file) << file.error();
    ASSERT_TRUE(file->Write("new"));
    if (swapped) fs::rename(Write("other", "another file", 0600), target);
    auto done = file->Commit();
    ASSERT_TRUE(done) << done.error();
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    char got[64];
    const ssize_t n = ::getxattr(target.c_str(), "system.posix_acl_access", got, sizeof got);
    EXPECT_EQ(std::string(got, static_cast<size_t>(std::max<ssize_t>(n, 0))), list);
    EXPECT_EQ(testsupport::ReadFile(target), "new");
    EXPECT_EQ(Names(), std::vector<std::string>{"a.txt"});
    fs::remove(target);
  }
}

// A file copied into its target (here uid 65534's file in a folder it
// cannot write, the copy waiting in its cache folder) goes only into the
// file that stood there when it began: another file renamed over it, or a
// file made anew in its place (which might get its number, were the first
// not held), is left as it is, and the temporary file goes.
TEST_F(StagedFiles, ACopyGoesOnlyIntoTheFileItFound) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root: runs as uid 65534 in a folder it cannot write";
  }
  const std::string home = NobodysHome();
  enum class Swap { kNone, kRenamedOver, kMadeAnew };
  const struct {
    const char* name;
    Swap swap;
    const char* left;  // what the target then holds
  } cases[] = {
      {"kept", Swap::kNone, "new"},
      {"another file renamed over it", Swap::kRenamedOver, "another file"},
      {"a file made anew in its place", Swap::kMadeAnew, "a file made anew"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = Path("ro" + std::to_string(n++));
    fs::create_directory(dir);
    const std::string target = dir + "/a.txt";
    std::ofstream(target) << "the earlier content";
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
    const testsupport::FileOwner before = testsupport::OwnerOf(target);
    const std::string said = InChild(true, [&]() -> std::string {
      ::setenv("HOME", home.c_str(), 1);
      auto file = StagedFile::Begin(target, 0666);
      if (!file) return file.error();
      if (auto wrote = file->Write("new"); !wrote) return wrote.error();
      if (c.swap != Swap::kNone) {
        if (::chmod(dir.c_str(), 0755) != 0) return "chmod";
        if (c.swap == Swap::kRenamedOver) {
          std::ofstream(dir + "/other") << "another file";
          if (::rename((dir + "/other").c_str(), target.c_str()) != 0) return "rename";
        } else {
          if (::unlink(target.c_str()) != 0) return "unlink";
          std::ofstream(target) << "a file made anew";
        }
        if (::chmod(dir.c_str(), 0555) != 0) return "chmod";
      }
      auto done = file->Commit();
      return done ? "done" : done.error();
    });
    EXPECT_EQ(said, c.swap == Swap::kNone
                        ? std::string("done")
                        : "replace " + target + ": the file was replaced during the transfer");
    EXPECT_EQ(testsupport::ReadFile(target), c.left);
    if (c.swap == Swap::kNone) {
      EXPECT_EQ(testsupport::OwnerOf(target), before);
    }
    ::chmod(dir.c_str(), 0755);
    EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"a.txt"});
    EXPECT_TRUE(fs::is_empty(home + "/.cache/vorn"));
  }
}

// The temporary file's name is looked at before it is renamed: a file put
// in its place meanwhile is neither published nor removed.
TEST_F(StagedFiles, AnotherFileAtTheTemporaryNameIsLeftAlone) {
  const std::string target = Path("new.txt");
  auto file = StagedFile::Begin(target, 0666);
  ASSERT_TRUE(file) << file.error();
  ASSERT_TRUE(file->Write("new"));
  const std::string temp = file->temp_path();
  fs::remove(temp);
  Write(fs::path(temp).filename().string(), "someone else's");
  auto done = file->Commit();
  EXPECT_EQ(done ? "done" : done.error(),
            "replace " + target + ": the temporary file was removed or replaced during the transfer");
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(testsupport::ReadFile(temp), "someone else's");
}

}  // namespace
