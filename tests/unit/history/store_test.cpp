/*
 * Exercises the SQLite-backed history store through its own interface and checks the outcome from
 * outside. A typical test opens the store in a fresh temporary folder, adds rows built by Rec, and
 * reads them back with Get, List or ListPaged. Scalar and raw sqlite3 handles look at the same
 * file, or disturb it, through separate connections, so whatever Add wrote has to be committed by
 * the time it returns. Failures arrive as error values whose messages the tests pin.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "history/store.h"
#include "dir_test.h"

namespace {

using history::Record;
using history::Store;

class StoreTest : public history_test::DirTest {
 protected:
  // EXPECT is used because the ASSERT macros return without a value, which does not compile in a
  // function that returns a Store.
  Store OpenStore() {
    auto s = Store::Open(db_);
    EXPECT_TRUE(s.has_value()) << (s ? "" : s.error().message);
    return std::move(*s);
  }
  // The exit code and the output snippet keep their defaults; tests that need others set them
  // afterwards.
  static Record Rec(std::string id, std::string at, std::string status = "success") {
    Record r;
    r.request_id = std::move(id);
    r.command = "vorn project ls";
    r.executed_at = std::move(at);
    r.status = std::move(status);
    r.summary = "ok";
    return r;
  }
  std::string db_;
  // The three folders in this path do not exist yet, so the first open has to create them.
  void SetUp() override {
    DirTest::SetUp();
    db_ = Path("home/.cache/vorn/history.db");
  }
};

using testsupport::FileMode;

TEST_F(StoreTest, OpenCreatesDirectoryFileSchemaAndWal) {
  {
    // The scope ends this store before the file is inspected and its mode changed, so the later
    // open starts afresh.
    Store s = OpenStore();
    ASSERT_TRUE(s.Add(Rec("req-1", "2026-01-01T00:00:00Z")));
    ASSERT_TRUE(s.Close());
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(db_));
#ifndef _WIN32  // no file modes on Windows
  EXPECT_EQ(FileMode(Path("home/.cache/vorn")), 0700u);
  EXPECT_EQ(FileMode(Path("home/.cache")), 0700u);
  EXPECT_EQ(FileMode(db_), 0600u);
#endif
  // The WAL mode is stored in the database file itself, which is why a separate connection can see
  // it.
  EXPECT_EQ(Scalar(db_, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(Scalar(db_, "SELECT count(*) FROM sqlite_master WHERE name='idx_history_executed_at'"), "1");

  // A later open finds everything in place, keeps the rows and restores the mode.
#ifndef _WIN32
  ASSERT_EQ(chmod(db_.c_str(), 0644), 0);
#endif
  Store s = OpenStore();
#ifndef _WIN32
  EXPECT_EQ(FileMode(db_), 0600u);
#endif
  auto all = s.List(0, "", "");
  ASSERT_TRUE(all);
  EXPECT_EQ(all->size(), 1u);
}

TEST_F(StoreTest, AddFillsDefaultsMasksAndReplaces) {
  Store s = OpenStore();
  // An empty status is derived from the exit code, here 3 and thus failed, and an empty time is
  // replaced by the current one. The command is stored with single spaces and a masked token, and
  // because it is an auth login its output is not kept at all.
  Record failed = Rec("req-a", "", "");
  failed.exit_code = 3;
  failed.command = "vorn  auth   login --token abc";
  failed.output_snippet = "secret output";
  ASSERT_TRUE(s.Add(failed));
  auto got = s.Get("req-a");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->status, "failed");
  EXPECT_EQ(got->command, "vorn auth login --token ****");
  EXPECT_EQ(got->output_snippet, "");
  EXPECT_TRUE(std::regex_match(got->executed_at,
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d))")))
      << got->executed_at;

  // Exit code 0 turns the empty status into success. This command is not a sensitive one, so its
  // output is kept, cut from 501 to 500 characters.
  Record ok = Rec("req-a", "2026-02-01T00:00:00Z", "");
  ok.output_snippet = std::string(501, 'x');
  ASSERT_TRUE(s.Add(ok));  // same id: replaces
  got = s.Get("req-a");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->status, "success");
  EXPECT_EQ(got->output_snippet, std::string(500, 'x'));
  EXPECT_EQ(Scalar(db_, "SELECT count(*) FROM history"), "1");

  auto bad = s.Add(Rec("", "x"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "history: request_id is required");
}

// The four rows share one offset, so the order of their timestamps as text is also their order in
// time.
TEST_F(StoreTest, ListOrdersNewestFirstAndFilters) {
  Store s = OpenStore();
  ASSERT_TRUE(s.Add(Rec("r1", "2025-12-31T10:00:00+08:00")));
  ASSERT_TRUE(s.Add(Rec("r2", "2026-01-01T09:00:00+08:00", "failed")));
  ASSERT_TRUE(s.Add(Rec("r3", "2026-01-02T09:00:00+08:00")));
  ASSERT_TRUE(s.Add(Rec("r4", "2026-01-03T09:00:00+08:00")));

  auto ids = [](const std::vector<Record>& rs) {
    std::string out;
    for (const auto& r : rs) out += r.request_id + " ";
    return out;
  };
  // A limit of 0 or below means no limit.
  EXPECT_EQ(ids(*s.List(0, "", "")), "r4 r3 r2 r1 ");
  EXPECT_EQ(ids(*s.List(-1, "", "")), "r4 r3 r2 r1 ");
  EXPECT_EQ(ids(*s.List(2, "", "")), "r4 r3 ");
  // The date drops r1 and the status drops r2, so each filter has a row that only it removes.
  EXPECT_EQ(ids(*s.List(0, "success", "2026-01-01")), "r4 r3 ");
  EXPECT_EQ(ids(*s.List(0, "failed", "")), "r2 ");
  // Filters are bound, never spliced.
  EXPECT_EQ(ids(*s.List(0, "success' OR '1'='1", "")), "");
}

TEST_F(StoreTest, ListPagedDefaultsAndPastTheEnd) {
  Store s = OpenStore();
  for (int i = 0; i < 25; ++i) {
    char at[32];
    std::snprintf(at, sizeof at, "2026-01-01T00:00:%02dZ", i);
    ASSERT_TRUE(s.Add(Rec("r" + std::to_string(i), at)));
  }
  // Zero for page and size falls back to page 1 with 20 rows. The seconds rise with i, so r24 is
  // the newest.
  auto p = s.ListPaged(0, 0, "", "");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->records.size(), 20u);
  EXPECT_EQ(p->total, 25);
  EXPECT_EQ(p->records.front().request_id, "r24");

  // The second page holds what is left of 25 rows, r4 down to r0.
  p = s.ListPaged(2, 20, "", "");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->records.size(), 5u);
  EXPECT_EQ(p->records.back().request_id, "r0");

  // A page past the end is no error: it is empty and still reports the full total.
  p = s.ListPaged(9, 20, "", "");
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->records.empty());
  EXPECT_EQ(p->total, 25);

  p = s.ListPaged(INT64_MAX, 200, "", "");  // no overflow in the offset
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->records.empty());
}

TEST_F(StoreTest, GetIsExactAndNotFoundIsRecognisable) {
  Store s = OpenStore();
  ASSERT_TRUE(s.Add(Rec("req-ABC", "2026-01-01T00:00:00Z")));
  EXPECT_TRUE(s.Get("req-ABC"));
  // Absence has its own mark on the error, so callers can tell it from a read that failed.
  auto miss = s.Get("req-abc");
  ASSERT_FALSE(miss);
  EXPECT_TRUE(miss.error().IsNotFound());
  EXPECT_EQ(miss.error().message, "history: record not found");
}

TEST_F(StoreTest, RowWithNullFailsTheWholeList) {
  Store s = OpenStore();
  ASSERT_TRUE(s.Add(Rec("r1", "2026-01-01T00:00:00Z")));
  // The insert names two columns and leaves the others NULL. Stepping the statement executes it;
  // it yields no row, so Scalar returns an empty text that nobody needs.
  Scalar(db_, "INSERT INTO history (request_id, executed_at) VALUES ('r0', '2027')");
  auto all = s.List(0, "", "");
  ASSERT_FALSE(all);
  EXPECT_TRUE(all.error().message.starts_with("history: scan error: ")) << all.error().message;
  // The broken row exists, so reading it alone must give a read error and not the not-found one.
  auto one = s.Get("r0");
  ASSERT_FALSE(one);
  EXPECT_FALSE(one.error().IsNotFound());
  EXPECT_TRUE(one.error().message.starts_with("history: get error: ")) << one.error().message;
}

TEST_F(StoreTest, OpenFailures) {
  // The directory's place is taken by a file.
  std::ofstream(Path("blocker")) << "x";
  // A folder cannot be made where a regular file stands, so this fails before SQLite is involved.
  auto e = Store::Open(Path("blocker/history.db"));
  ASSERT_FALSE(e);
  EXPECT_TRUE(e.error().message.starts_with("history: mkdir error: ")) << e.error().message;

  // A file that is not a database.
  std::ofstream(Path("garbage.db")) << std::string(4096, 'g');
  e = Store::Open(Path("garbage.db"));
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().message, "history: create table error: file is not a database");
}

TEST_F(StoreTest, WriterWaitsForAnotherConnectionsLock) {
  { OpenStore(); }
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(db_.c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once, and the open transaction holds it until the
  // COMMIT below.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO history VALUES ('o','c',0,'t','success','','');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // The writer thread reports through these plain variables. They are read only after join, which
  // makes its writes visible here.
  bool added = false;
  std::string err;
  std::thread writer([&] {
    Store s = OpenStore();
    auto r = s.Add(Rec("mine", "2026-01-01T00:00:00Z"));
    added = r.has_value();
    if (!r) err = r.error().message;
  });
  // Let the writer meet the lock, then release it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  writer.join();
  sqlite3_close(other);
  EXPECT_TRUE(added) << err;
  // Both rows must be there, the one of the other connection and the one that had to wait.
  EXPECT_EQ(Scalar(db_, "SELECT count(*) FROM history"), "2");
}

// A run writes its row without waiting for the disk: the log takes it with
// no flush of its own and closing leaves it there instead of copying it into
// the database; the next open reads it back from the log.
TEST_F(StoreTest, CommitsWithoutFlushAndClosingKeepsTheLog) {
  {
    Store s = OpenStore();
    // Reads the setting through the store's own handle: synchronous belongs to a connection, so
    // Scalar would only report the value of its own.
    auto pragma = [&s](const char* name) {
      sqlite3_stmt* st = nullptr;
      std::string out;
      if (sqlite3_prepare_v2(s.handle(), (std::string("PRAGMA ") + name).c_str(), -1, &st, nullptr) == SQLITE_OK &&
          sqlite3_step(st) == SQLITE_ROW) {
        out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      }
      sqlite3_finalize(st);
      return out;
    };
    EXPECT_EQ(pragma("journal_mode"), "wal");
    EXPECT_EQ(pragma("synchronous"), "1");  // NORMAL
    // Passing -1 to the call below asks for the setting without changing it. Starting from -1
    // makes sure that the 1 checked afterwards came from SQLite.
    int no_checkpoint = -1;
    ASSERT_EQ(sqlite3_db_config(s.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, -1, &no_checkpoint), SQLITE_OK);
    EXPECT_EQ(no_checkpoint, 1);
    ASSERT_TRUE(s.Add(Rec("req-1", "2026-01-01T00:00:00Z")));
    ASSERT_TRUE(s.Close());
  }
  // Normally the last connection to close copies the log into the database and deletes it, so a
  // log file that is still there and not empty shows that this was skipped.
  struct stat st {};
  ASSERT_EQ(::stat((db_ + "-wal").c_str(), &st), 0);
  EXPECT_GT(st.st_size, 0);
  Store s = OpenStore();
  auto got = s.Get("req-1");
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_EQ(got->command, "vorn project ls");
}

TEST_F(StoreTest, ClosedStoreFailsCleanly) {
  Store s = OpenStore();
  ASSERT_TRUE(s.Close());
  EXPECT_TRUE(s.Close());  // nothing to do
  // The missing connection is noticed before any SQL runs and comes back as an ordinary insert
  // error.
  auto r = s.Add(Rec("x", "y"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "history: insert error: database is closed");
}

}  // namespace
