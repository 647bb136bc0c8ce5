// Killing vorn at any moment must not damage its files: a configuration save
// and a history write cut short by SIGKILL leave the earlier state readable.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "config/config.h"
#include "history/store.h"
#include "history_check.h"
#include "support/vorn_process.h"

namespace {

// Points HOME at a temporary folder for the test and puts it back after.
class HomeGuard {
 public:
  explicit HomeGuard(const std::filesystem::path& home) {
    if (const char* h = std::getenv("HOME")) old_ = h;
    setenv("HOME", home.c_str(), 1);
  }
  ~HomeGuard() {
    if (old_) setenv("HOME", old_->c_str(), 1);
    else unsetenv("HOME");
  }

 private:
  std::optional<std::string> old_;
};

// Runs `work` in a child process and kills it with SIGKILL after a random
// pause of up to `max_us` microseconds.
template <class Work>
void KillDuring(Work work, std::mt19937& rng, int max_us) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    work();
    _exit(0);
  }
  usleep(std::uniform_int_distribution<int>(0, max_us)(rng));
  kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
}

TEST(CrashSafety, KilledConfigSaveNeverLeavesABrokenFile) {
  testsupport::TempDir home;
  HomeGuard guard(home.path());
  config::Config first;
  first.CurrentUser = "alice";
  ASSERT_TRUE(config::Save(first));

  std::mt19937 rng(20240601);
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE("kill " + std::to_string(i));
    KillDuring(
        [] {
          config::Config c;
          c.AvailableRegions = {"cn-beijing", "cn-shanghai"};
          for (int n = 0;; ++n) {
            c.Lang = n % 2 == 0 ? "en" : "zh";
            c.CurrentUser = std::string(static_cast<size_t>(n % 4096), 'u');
            (void)config::Save(c);
          }
        },
        rng, 20000);
    const std::string text = testsupport::ReadFile(config::ConfigPath());
    ASSERT_FALSE(text.empty());
    auto loaded = config::Load();
    ASSERT_TRUE(loaded) << loaded.error();
    ASSERT_TRUE(loaded->CurrentUser == "alice" || loaded->CurrentUser.find_first_not_of('u') == std::string::npos)
        << loaded->CurrentUser;
  }
  // The file is still saved normally afterwards (no lock left held).
  EXPECT_TRUE(config::Save(first));
  auto last = config::Load();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->CurrentUser, "alice");
}

TEST(CrashSafety, KilledHistoryWriteKeepsEarlierRows) {
  testsupport::TempDir home;
  const std::string db = (home.path() / ".cache" / "vorn" / "history.db").string();
  {
    auto store = history::Store::Open(db);
    ASSERT_TRUE(store) << store.error().message;
    for (int i = 0; i < 20; ++i) {
      history::Record r;
      r.request_id = "early-" + std::to_string(i);
      r.command = "project ls";
      ASSERT_TRUE(store->Add(r));
    }
  }
  std::mt19937 rng(7);
  for (int i = 0; i < 50; ++i) {
    SCOPED_TRACE("kill " + std::to_string(i));
    KillDuring(
        [&db, i] {
          auto store = history::Store::Open(db);
          if (!store) _exit(1);
          for (int n = 0;; ++n) {
            history::Record r;
            r.request_id = "late-" + std::to_string(i) + "-" + std::to_string(n);
            r.command = "data ls --page " + std::to_string(n);
            r.output_snippet = std::string(400, 'o');
            (void)store->Add(r);
          }
        },
        rng, 30000);
    ASSERT_EQ(testsupport::HistoryIntegrity(db), "ok");
    auto store = history::Store::Open(db);
    ASSERT_TRUE(store) << store.error().message;
    for (int e = 0; e < 20; ++e) {
      auto got = store->Get("early-" + std::to_string(e));
      ASSERT_TRUE(got) << got.error().message;
      EXPECT_EQ(got->command, "project ls");
    }
    auto all = store->List(0, "", "");
    ASSERT_TRUE(all) << all.error().message;
    EXPECT_GE(all->size(), 20u);
  }
}

// Rows are committed without waiting for the disk, and every so many
// commits the log is copied into the database. A writer killed at any
// moment, also during that copy, loses no row it had committed, and the file
// stays sound.
TEST(CrashSafety, KilledWriterLosesNoCommittedRow) {
  testsupport::TempDir home;
  const std::string db = (home.path() / "history.db").string();
  std::mt19937 rng(11);
  std::vector<std::string> committed;
  // At least 30 kills, and enough rows that the log was copied into the
  // database many times (every 30 or so rows).
  for (int i = 0; i < 30 || (committed.size() < 1000 && i < 500); ++i) {
    SCOPED_TRACE("kill " + std::to_string(i));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      auto store = history::Store::Open(db);
      if (!store) _exit(1);
      for (uint32_t n = 0;; ++n) {
        history::Record r;
        r.request_id = "k-" + std::to_string(i) + "-" + std::to_string(n);
        r.command = "data ls";
        r.output_snippet = std::string(300, 'o');
        // Told only once the row is committed.
        if (store->Add(r) && ::write(fds[1], &n, sizeof n) != sizeof n) _exit(1);
      }
    }
    ::close(fds[1]);
    std::vector<std::string> mine;
    // The kill falls after the first commit, so that a slow start (a loaded
    // machine, a sanitized build) cannot leave every run without a row.
    uint32_t first = 0;
    if (::read(fds[0], &first, sizeof first) == sizeof first) {
      mine.push_back("k-" + std::to_string(i) + "-" + std::to_string(first));
    }
    usleep(std::uniform_int_distribution<int>(1000, 100000)(rng));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    for (uint32_t n = 0; ::read(fds[0], &n, sizeof n) == sizeof n;) {
      mine.push_back("k-" + std::to_string(i) + "-" + std::to_string(n));
    }
    ::close(fds[0]);

    ASSERT_EQ(testsupport::HistoryIntegrity(db), "ok");
    auto store = history::Store::Open(db);
    ASSERT_TRUE(store) << store.error().message;
    for (const auto& id : mine) ASSERT_TRUE(store->Get(id)) << id;
    committed.insert(committed.end(), mine.begin(), mine.end());
  }
  auto store = history::Store::Open(db);
  ASSERT_TRUE(store) << store.error().message;
  auto all = store->List(0, "", "");
  ASSERT_TRUE(all) << all.error().message;
  std::set<std::string> ids;
  for (const auto& r : *all) ids.insert(r.request_id);
  for (const auto& id : committed) ASSERT_TRUE(ids.count(id)) << id;
  EXPECT_GE(committed.size(), 1000u);
}

}  // namespace
