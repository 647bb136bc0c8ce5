// Cases below name only the fields that matter.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

#include "history/query.h"
#include "timefmt/timefmt.h"
#include "jsonv/json.h"
#include "dir_test.h"
#include "support/scoped_env.h"

namespace {

using history::ListQuery;

// Fills a store with 250 rows, one per minute from midnight on 2026-01-01. Row numbers divisible
// by ten are failed runs, which makes 25 failed and 225 successful rows; the expected counts below
// rest on this split.
class QueryTest : public history_test::DirTest {
 protected:
  void SetUp() override {
    DirTest::SetUp();
    // The store is opened and dropped first only to create the table that the plain connection
    // below inserts into.
    db_ = Path("history.db");
    { ASSERT_TRUE(history::Store::Open(db_)); }
    // One transaction for the 250 rows keeps the fixture fast.
    std::string sql = "BEGIN;";
    // Row i is stamped with hour i / 60 and minute i % 60, so r249 lands at 04:09 and is the
    // newest.
    for (int i = 0; i < 250; ++i) {
      char row[160];
      std::snprintf(row, sizeof row,
                    "INSERT INTO history VALUES ('r%d','vorn project ls',%d,'2026-01-01T%02d:%02d:00Z','%s','%s','');",
                    i, i % 10 == 0 ? 1 : 0, i / 60, i % 60, i % 10 == 0 ? "failed" : "success",
                    i % 10 == 0 ? "boom" : "ok");
      sql += row;
    }
    sql += "COMMIT;";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(db_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  std::string db_;
};

// The second case leaves the numbers at their defaults, which shows that the set flags, not the
// values, cause the conflict.
TEST_F(QueryTest, ValidationErrors) {
  struct Case {
    ListQuery q;
    int code;
    const char* data;
  } cases[] = {
      {{.limit = 5, .limit_set = true, .page = 2, .page_set = true}, 80002,
       R"({"error":"--limit and --page/--page-size are mutually exclusive"})"},
      {{.limit_set = true, .page_size_set = true}, 80002,
       R"({"error":"--limit and --page/--page-size are mutually exclusive"})"},
      {{.status = "SUCCESS"}, 80003, R"({"error":"--status must be 'success' or 'failed'"})"},
  };
  for (const auto& c : cases) {
    // The folder in this path must still be missing after the loop: bad options are refused before
    // a store is opened or created.
    auto r = history::RunList(Path("not-created/history.db"), c.q);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().CliCode(), c.code);
    EXPECT_EQ(r.error().ExitCode(), 7);
    EXPECT_EQ(jsonv::Write(r.error().data), c.data);
  }
  EXPECT_FALSE(std::filesystem::exists(Path("not-created")));
}

// With a limit set the result is not paged: page and page_size come back as 0, total is the number
// of rows returned, and the meta fields still say page 1 of size 20. Otherwise total counts the
// matches, a size of 500 becomes 200, a size of 0 becomes 20 and a page below 1 becomes 1. Page 2
// of size 200 holds the remaining 50 rows; page 99 is kept as asked and is empty.
TEST_F(QueryTest, ModesAndClamps) {
  struct Case {
    ListQuery q;
    size_t rows;
    int64_t page, page_size, total, meta_page, meta_page_size;
  } cases[] = {
      {{.limit = 0, .limit_set = true}, 250, 0, 0, 250, 1, 20},
      {{.limit = 5, .limit_set = true}, 5, 0, 0, 5, 1, 20},
      {{.limit = 5, .limit_set = true, .status = "failed"}, 5, 0, 0, 5, 1, 20},
      {{}, 20, 1, 20, 250, 1, 20},
      {{.page = 0, .page_size = 500}, 200, 1, 200, 250, 1, 200},
      {{.page = 2, .page_size = 200}, 50, 2, 200, 250, 2, 200},
      {{.page = -3, .page_size = 0}, 20, 1, 20, 250, 1, 20},
      {{.page = 99}, 0, 99, 20, 250, 99, 20},
      {{.status = "failed"}, 20, 1, 20, 25, 1, 20},
      {{.status = "success", .since = "2026-01-01T04"}, 9, 1, 20, 9, 1, 20},
  };
  // In the last case the cut-off is only part of a timestamp and works as a text bound: r240 to
  // r249 pass it, and r240 is a failed row, which leaves 9.
  for (const auto& c : cases) {
    auto r = history::RunList(db_, c.q);
    ASSERT_TRUE(r) << r.error().Error();
    EXPECT_EQ(r->records.size(), c.rows);
    EXPECT_EQ(r->page, c.page);
    EXPECT_EQ(r->page_size, c.page_size);
    EXPECT_EQ(r->total, c.total);
    EXPECT_EQ(r->meta_page, c.meta_page);
    EXPECT_EQ(r->meta_page_size, c.meta_page_size);
    EXPECT_EQ(r->meta_total, c.total);
  }
  auto newest = history::RunList(db_, {.limit = 1, .limit_set = true});
  ASSERT_TRUE(newest);
  EXPECT_EQ(newest->records.at(0).request_id, "r249");
}

TEST_F(QueryTest, StoreFailureIs80001) {
  // SQLite reads a file's header lazily, so the bad content surfaces at the first statement that
  // needs it and the message speaks of creating the table.
  std::ofstream(Path("garbage.db")) << std::string(4096, 'g');
  auto r = history::RunList(Path("garbage.db"), {});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().CliCode(), 80001);
  EXPECT_EQ(r.error().ExitCode(), 1);
  EXPECT_EQ(jsonv::Write(r.error().data), R"({"error":"history: create table error: file is not a database"})");
}

TEST_F(QueryTest, GetAndNotFound) {
  // 10 is divisible by ten, hence the failed row. Its empty output snippet does not appear in the
  // JSON.
  auto r = history::RunGet(db_, "r10");
  ASSERT_TRUE(r);
  EXPECT_EQ(jsonv::Write(history::RecordJSON(*r)),
            R"({"request_id":"r10","command":"vorn project ls","exit_code":1,"executed_at":"2026-01-01T00:10:00Z","status":"failed","summary":"boom"})");

  // Ids are matched with their letter case, so R10 does not find r10.
  auto miss = history::RunGet(db_, "R10");
  ASSERT_FALSE(miss);
  EXPECT_EQ(miss.error().CliCode(), 80101);
  EXPECT_EQ(jsonv::Write(miss.error().data), R"({"error":"history record not found","request_id":"R10"})");
}

TEST(ListJSON, EmptyAndOmitted) {
  history::ListResult empty;
  EXPECT_EQ(jsonv::Write(history::ListJSON(empty)), R"({"records":[],"page":0,"page_size":0,"total":0})");
  // The summary is left empty here and drops out of the JSON, while an exit code of 0 is still
  // written.
  history::Record r{.request_id = "a", .command = "c", .exit_code = 0, .executed_at = "t", .status = "success"};
  EXPECT_EQ(jsonv::Write(history::RecordJSON(r)),
            R"({"request_id":"a","command":"c","exit_code":0,"executed_at":"t","status":"success"})");
}

class SinceTest : public ::testing::Test {
 protected:
  // POSIX counts the offset in TZ westward, so the minus sign puts the zone ahead of UTC.
  testsupport::ScopedTimeZone tz_{"CST-8"};  // UTC+8 at every date (no local mean time before 1901)
};

// Only a valid timestamp with an offset is converted: 20:00 at -05:00 is 01:00 UTC on the next
// day, thus 09:00 local time. Fractions of a second are dropped. A date alone, a time without
// offset or an impossible day such as 29 February 2025 comes back unchanged.
TEST_F(SinceTest, TimestampsMoveToLocalOffsetOtherTextStays) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"2026-01-01T00:00:00Z", "2026-01-01T08:00:00+08:00"},
      {"2026-01-01T00:00:00.999Z", "2026-01-01T08:00:00+08:00"},
      {"2026-01-01T10:30:00+08:00", "2026-01-01T10:30:00+08:00"},
      {"2025-12-31T20:00:00-05:00", "2026-01-01T09:00:00+08:00"},
      {"2026-01-01", "2026-01-01"},
      {"2026-01-01T00:00:00", "2026-01-01T00:00:00"},
      {"2026-13-01T00:00:00Z", "2026-13-01T00:00:00Z"},
      {"2025-02-29T00:00:00Z", "2025-02-29T00:00:00Z"},
      {"2024-02-29T00:00:00Z", "2024-02-29T08:00:00+08:00"},
      {"yesterday", "yesterday"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(history::NormalizeSince(c.in), c.out) << c.in;
  EXPECT_EQ(timefmt::FormatLocal(0), "1970-01-01T08:00:00+08:00");
}

TEST(FormatLocal, ZeroOffsetIsZ) {
  testsupport::ScopedTimeZone utc("UTC0");
  EXPECT_EQ(timefmt::FormatLocal(86400), "1970-01-02T00:00:00Z");
}

}  // namespace
