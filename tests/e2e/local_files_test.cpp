// vorn's own files under a home folder that holds links and special files
// where they should be: nothing is written, created or chmod-ed through a
// link, a FIFO never blocks, a linked folder is used as the user left it,
// and the temporary files of a save cut short do not outlive the next save.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "config_e2e_util.h"
#include "support/vorn_process.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

unsigned Mode(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

bool IsLink(const fs::path& p) { return fs::is_symlink(fs::symlink_status(p)); }

void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// A link or FIFO where the history database or one of SQLite's side files
// belongs: the run still succeeds, says why nothing was recorded, and the
// file the link points at is neither created, nor written, nor chmod-ed.
TEST(LocalFiles, HistoryFilesAreNeverFollowed) {
  struct Case {
    const char* name;  // the file in ~/.cache/vorn that is not what it should be
    bool fifo;         // a FIFO instead of a link
    bool victim_exists;
    const char* why;
  } cases[] = {
      {"history.db", false, true, "is a symbolic link; refusing to follow it"},
      {"history.db", false, false, "is a symbolic link; refusing to follow it"},
      {"history.db", true, false, "is not a regular file"},
      {"history.db-wal", false, false, "is a symbolic link; refusing to follow it"},
      {"history.db-shm", false, false, "is a symbolic link; refusing to follow it"},
      {"history.db-journal", false, false, "is a symbolic link; refusing to follow it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.fifo ? " fifo" : c.victim_exists ? " link" : " dangling link"));
    testsupport::VornEnv env;
    const fs::path dir = env.history_path().parent_path();
    fs::create_directories(dir);
    const fs::path victim = env.home() / "victim";
    if (c.victim_exists) {
      Write(victim, "keep");
      fs::permissions(victim, fs::perms(0644));
    }
    const fs::path planted = dir / c.name;
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(planted.c_str(), 0600), 0);
    } else {
      fs::create_symlink(victim, planted);
    }

    auto r = env.Run({"config", "get", "lang"}, "", testsupport::kRunLimit);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr("warning: failed to open history database: history: "));
    EXPECT_THAT(r.err, HasSubstr(planted.string() + " " + c.why));
    if (c.victim_exists) {
      EXPECT_EQ(Mode(victim), 0644u);
      EXPECT_EQ(testsupport::ReadFile(victim), "keep");
    } else {
      EXPECT_FALSE(fs::exists(victim));
    }
    EXPECT_TRUE(c.fifo ? fs::is_fifo(planted) : IsLink(planted));
    // A refused side file leaves the database itself uncreated too.
    if (std::string(c.name) != "history.db") {
      EXPECT_FALSE(fs::exists(env.history_path()));
    }
  }
}

// The lock file of a save: a link or a FIFO there makes the save fail with
// a clear message, creates nothing through it and keeps the old file.
TEST(LocalFiles, ConfigLockIsNeverFollowed) {
  struct Case {
    bool fifo;
    const char* why;
  } cases[] = {
      {false, "is a symbolic link; refusing to follow it"},
      {true, "is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fifo ? "fifo" : "dangling link");
    testsupport::VornEnv env;
    env.WriteConfig("lang: zh\n");
    const fs::path lock = env.home() / ".vorn" / "config.yaml.lock";
    const fs::path victim = env.home() / "victim";
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
    } else {
      fs::create_symlink(victim, lock);
    }
    auto r = env.Run({"config", "set", "lang", "en", "--output", "json", "--no-history"}, "", testsupport::kRunLimit);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 7) << r.out << r.err;
    EXPECT_EQ(configtest::ErrorText(r), "save config: config: open error: " + lock.string() + " " + c.why);
    EXPECT_FALSE(fs::exists(victim));
    EXPECT_EQ(env.ReadConfig(), "lang: zh\n");
  }
}

// A linked ~/.vorn or ~/.cache/vorn is used; the folder it leads to keeps
// the mode its owner gave it (with ~/.vorn -> . that is the home folder).
TEST(LocalFiles, LinkedFoldersAreUsedAsTheyAre) {
  struct Case {
    const char* name;
    const char* link;    // under HOME
    const char* target;  // under HOME; "." is HOME itself
    std::vector<std::string> args;
    const char* written;  // the file the run must write, under the target
  } cases[] = {
      {"config folder elsewhere", ".vorn", "dotfiles/vorn", {"config", "set", "lang", "en"}, "config.yaml"},
      {"config folder is home", ".vorn", ".", {"config", "set", "lang", "en"}, "config.yaml"},
      {"history folder elsewhere", ".cache/vorn", "dotfiles/cache", {"config", "get", "lang"}, "history.db"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::VornEnv env;
    const fs::path target = env.home() / c.target;
    fs::create_directories(target);
    fs::permissions(target, fs::perms(0755));
    fs::create_directories((env.home() / c.link).parent_path());
    fs::create_symlink(c.target == std::string(".") ? fs::path(".") : target, env.home() / c.link);

    auto r = env.Run(c.args);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Mode(target), 0755u);
    EXPECT_TRUE(IsLink(env.home() / c.link));
    EXPECT_TRUE(fs::is_regular_file(target / c.written));
    EXPECT_EQ(Mode(target / c.written), 0600u);
  }
}

// Temporary files of a save cut short: the next save, and any logout,
// removes them; other files of a similar name stay.
TEST(LocalFiles, LeftoversOfAnInterruptedSaveGo) {
  struct Case {
    std::vector<std::string> args;
    bool logged_in;
  } cases[] = {
      {{"config", "set", "lang", "en"}, false},
      {{"logout"}, false},  // nothing to save
      {{"auth", "logout", "--purge"}, false},
      {{"logout"}, true},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined + (c.logged_in ? "(logged in)" : ""));
    testsupport::VornEnv env;
    // The platform is never reached on 127.0.0.1:9; the logout goes on.
    env.WriteConfig(std::string("base_url: http://127.0.0.1:9\nlang: en\n") +
                    (c.logged_in ? configtest::kPlainTokenConfig : ""));
    const fs::path dir = env.home() / ".vorn";
    const fs::path leftover = dir / "config.yaml.tmp-Ab12Cd";
    Write(leftover, std::string("encrypt: false\n") + configtest::kPlainTokenConfig);
    const std::vector<fs::path> kept = {dir / "config.yaml.tmp-keep.bak", dir / "config.yaml.tmp-Ab12C",
                                        dir / "other.yaml.tmp-Ab12Cd"};
    for (const auto& k : kept) Write(k, "mine");
    fs::create_directory(dir / "config.yaml.tmp-folder");

    auto r = env.Run(c.args);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_FALSE(fs::exists(leftover));
    for (const auto& k : kept) EXPECT_EQ(testsupport::ReadFile(k), "mine") << k;
    EXPECT_TRUE(fs::is_directory(dir / "config.yaml.tmp-folder"));
  }
}

}  // namespace
