#include "history/store.h"

#include <cstdint>
#include <ctime>
#include <utility>

#include "codes/try.h"
#include "history/fsutil.h"
#include "history/sanitize.h"
#include "history/sqlite_util.h"
#include "platform/libsqlite.h"
#include "text/untrusted.h"
#include "timefmt/timefmt.h"

namespace history {
namespace {

constexpr std::string_view kCreateTable =
    "\nCREATE TABLE IF NOT EXISTS history (\n"
    "    request_id     TEXT PRIMARY KEY,\n"
    "    command        TEXT,\n"
    "    exit_code      INTEGER,\n"
    "    executed_at    TEXT,\n"
    "    status         TEXT,\n"
    "    summary        TEXT,\n"
    "    output_snippet TEXT\n"
    ");";
constexpr std::string_view kCreateIndex =
    "CREATE INDEX IF NOT EXISTS idx_history_executed_at ON history(executed_at DESC);";
constexpr std::string_view kInsert =
    "INSERT OR REPLACE INTO history (request_id, command, exit_code, executed_at, status, summary, "
    "output_snippet)\n\t\t VALUES (?, ?, ?, ?, ?, ?, ?)";
constexpr std::string_view kSelect =
    "SELECT request_id, command, exit_code, executed_at, status, summary, output_snippet FROM history";
// Newest first; runs stamped in the same second come latest-recorded first.
constexpr std::string_view kNewestFirst = " ORDER BY executed_at DESC, rowid DESC";

Error Wrap(std::string_view prefix, std::string cause, int code = 0) {
  Error e;
  e.message = std::string(prefix) + cause;
  e.cause = std::move(cause);
  e.sqlite_code = code;
  return e;
}

Error SqlError(sqlite3* db, std::string_view prefix, int rc) {
  return Wrap(prefix, sqlite::ErrText(db, rc), rc);
}

// Pages the write-ahead log may hold before a commit copies them into the
// database: about 30 runs' rows.
constexpr int kLogPages = 100;

// Called after each commit with the pages in the log. Every open reads the
// whole log back, since no process keeps the database open between runs, so
// the log is kept short. The copy empties the log as well: a passive
// checkpoint would leave it in place, and the next process, reading it back,
// could not tell that it was copied already and would copy it again on each
// commit while the log kept growing.
int CheckpointFullLog(void*, sqlite3* db, const char* name, int pages) {
  if (pages >= kLogPages) {
    (void)sqlite::Lib().wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  }
  return SQLITE_OK;
}

Error Closed(std::string_view prefix) { return Wrap(prefix, "database is closed", SQLITE_MISUSE); }

// The filter shared by List and ListPaged: its clause and its parameters.
struct Filter {
  std::string clause;
  std::vector<sqlite::Param> params;
};

Filter MakeFilter(const std::string& status, const std::string& since) {
  Filter f;
  std::vector<std::string> conds;
  if (!status.empty()) {
    conds.push_back("status = ?");
    f.params.emplace_back(status);
  }
  if (!since.empty()) {
    conds.push_back("executed_at >= ?");
    f.params.emplace_back(since);
  }
  for (size_t i = 0; i < conds.size(); ++i) f.clause += (i == 0 ? " WHERE " : " AND ") + conds[i];
  return f;
}

// Reads the current row; a null in any column cannot be read.
tl::expected<Record, std::string> ReadRow(sqlite3_stmt* st) {
  static const char* const kNames[] = {"request_id", "command",        "exit_code", "executed_at",
                                       "status",     "summary",        "output_snippet"};
  const auto& lib = sqlite::Lib();
  for (int i = 0; i < 7; ++i) {
    if (lib.column_type(st, i) == SQLITE_NULL) {
      return tl::unexpected(std::string("column ") + kNames[i] + " holds NULL");
    }
  }
  auto text = [st, &lib](int i) {
    const auto* p = reinterpret_cast<const char*>(lib.column_text(st, i));
    return std::string(p ? p : "", static_cast<size_t>(lib.column_bytes(st, i)));
  };
  Record r;
  r.request_id = text(0);
  r.command = text(1);
  r.exit_code = lib.column_int64(st, 2);
  r.executed_at = text(3);
  r.status = text(4);
  r.summary = text(5);
  r.output_snippet = text(6);
  return r;
}

// Runs a select and reads every row; either all rows or an error.
tl::expected<std::vector<Record>, Error> Query(sqlite3* db, const std::string& sql,
                                               const std::vector<sqlite::Param>& params) {
  sqlite::Stmt st;
  int rc = st.Prepare(db, sql, params);
  if (rc != SQLITE_OK) return tl::unexpected(SqlError(db, "history: query error: ", rc));
  std::vector<Record> out;
  while ((rc = st.Step()) == SQLITE_ROW) {
    auto r = ReadRow(st.get());
    if (!r) return tl::unexpected(Wrap("history: scan error: ", r.error()));
    out.push_back(std::move(*r));
  }
  if (rc != SQLITE_DONE) return tl::unexpected(SqlError(db, "history: rows error: ", rc));
  return out;
}

}  // namespace

Error ErrNotFound() {
  Error e;
  e.message = std::string(kErrNotFoundText);
  e.not_found = true;
  return e;
}

tl::expected<Store, Error> Store::Open(const std::string& path) {
  // SQLite is loaded here, on the first use of the history; without it
  // nothing of the database is created.
  if (auto lib = platform::Sqlite(); !lib) return tl::unexpected(Wrap("history: open sqlite error: ", lib.error()));
  std::string sqlite_path;
  if (auto err = PrepareDBFile(path, &sqlite_path); !err.message.empty())
    return tl::unexpected(Wrap(err.prefix, err.message));

  // The file was just checked; NOFOLLOW keeps SQLite from following a link
  // put in its place since (its side files it never follows).
  sqlite3* db = nullptr;
  int rc = sqlite::Lib().open_v2(sqlite_path.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
  if (rc != SQLITE_OK) {
    Error e = SqlError(db, "history: open sqlite error: ", rc);
    sqlite::Lib().close_v2(db);
    return tl::unexpected(std::move(e));
  }
  Store store(db);
  // Parallel runs wait for each other's write lock instead of failing.
  sqlite::Lib().busy_timeout(db, kBusyTimeoutMs);
  // Closing leaves the write-ahead log as it is instead of copying it into
  // the database, which would flush the disk twice per run; a commit that
  // leaves the log full does that instead (CheckpointFullLog).
  sqlite::Lib().db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite::Lib().wal_hook(db, CheckpointFullLog, nullptr);
  // The journal mode is best effort: a database that stays in its old mode
  // still works.
  std::string mode;
  (void)sqlite::ExecRetry(db, "PRAGMA journal_mode=WAL;", {}, kBusyTimeoutMs, &mode);
  // In write-ahead-log mode a commit then only appends to the log without a
  // flush of its own: a killed process loses nothing, a power cut at worst
  // the last rows, never the database. Any other journal mode keeps the
  // full flushes, without which a power cut could damage the file.
  if (mode == "wal") {
    (void)sqlite::ExecRetry(db, "PRAGMA synchronous=NORMAL;", {}, kBusyTimeoutMs);
  }
  rc = sqlite::ExecRetry(db, kCreateTable, {}, kBusyTimeoutMs);
  if (rc != SQLITE_OK) {
    Error e = SqlError(db, "history: create table error: ", rc);
    (void)store.Close();
    return tl::unexpected(std::move(e));
  }
  rc = sqlite::ExecRetry(db, kCreateIndex, {}, kBusyTimeoutMs);
  if (rc != SQLITE_OK) {
    Error e = SqlError(db, "history: create index error: ", rc);
    (void)store.Close();
    return tl::unexpected(std::move(e));
  }
  return store;
}

Store::Store(Store&& o) noexcept : db_(std::exchange(o.db_, nullptr)) {}

Store& Store::operator=(Store&& o) noexcept {
  if (this != &o) {
    (void)Close();
    db_ = std::exchange(o.db_, nullptr);
  }
  return *this;
}

Store::~Store() { (void)Close(); }

tl::expected<void, Error> Store::Close() {
  if (db_ == nullptr) return {};
  sqlite3* db = std::exchange(db_, nullptr);
  int rc = sqlite::Lib().close(db);
  if (rc != SQLITE_OK) {
    Error e = SqlError(db, "", rc);
    sqlite::Lib().close_v2(db);
    return tl::unexpected(std::move(e));
  }
  return {};
}

tl::expected<void, Error> Store::Add(Record r) {
  if (r.request_id.empty()) {
    Error e;
    e.message = "history: request_id is required";
    return tl::unexpected(std::move(e));
  }
  if (db_ == nullptr) return tl::unexpected(Closed("history: insert error: "));
  if (r.executed_at.empty()) r.executed_at = LocalTimestamp();
  if (r.status.empty()) r.status = r.exit_code != 0 ? "failed" : "success";
  // A URL's password (a base_url holding credentials) is never stored, and
  // an error text quoting a whole page is kept to its first 4 KiB.
  r.command = text::MaskURLUserInfo(SanitizeCommand(r.command));
  r.summary = text::CapQuoted(text::MaskURLUserInfo(r.summary));
  if (IsSensitiveCommand(r.command)) {
    r.output_snippet.clear();
  } else if (r.output_snippet.size() > kMaxSnippetBytes) {
    r.output_snippet.resize(kMaxSnippetBytes);
  }
  int rc = sqlite::ExecRetry(db_, kInsert,
                             {r.request_id, r.command, r.exit_code, r.executed_at, r.status, r.summary,
                              r.output_snippet},
                             kBusyTimeoutMs);
  if (rc != SQLITE_OK) return tl::unexpected(SqlError(db_, "history: insert error: ", rc));
  return {};
}

tl::expected<std::vector<Record>, Error> Store::List(int64_t limit, const std::string& status,
                                                     const std::string& since) {
  if (db_ == nullptr) return tl::unexpected(Closed("history: query error: "));
  Filter f = MakeFilter(status, since);
  std::string sql = std::string(kSelect) + f.clause + std::string(kNewestFirst);
  if (limit > 0) {
    sql += " LIMIT ?";
    f.params.emplace_back(limit);
  }
  return Query(db_, sql, f.params);
}

tl::expected<Page, Error> Store::ListPaged(int64_t page, int64_t page_size, const std::string& status,
                                           const std::string& since) {
  if (db_ == nullptr) return tl::unexpected(Closed("history: count error: "));
  Filter f = MakeFilter(status, since);
  Page out;
  {
    sqlite::Stmt st;
    int rc = st.Prepare(db_, "SELECT COUNT(*) FROM history" + f.clause, f.params);
    if (rc == SQLITE_OK) rc = st.Step();
    if (rc != SQLITE_ROW) return tl::unexpected(SqlError(db_, "history: count error: ", rc));
    out.total = sqlite::Lib().column_int64(st.get(), 0);
  }
  if (page_size <= 0) page_size = 20;
  if (page <= 0) page = 1;
  auto params = f.params;
  params.emplace_back(page_size);
  int64_t offset = 0;
  if (__builtin_mul_overflow(page - 1, page_size, &offset)) offset = INT64_MAX;
  params.emplace_back(offset);
  VORN_TRY_ASSIGN(
      auto rows, Query(db_, std::string(kSelect) + f.clause + std::string(kNewestFirst) + " LIMIT ? OFFSET ?", params));
  out.records = std::move(rows);
  return out;
}

tl::expected<Record, Error> Store::Get(const std::string& request_id) {
  if (db_ == nullptr) return tl::unexpected(Closed("history: get error: "));
  sqlite::Stmt st;
  int rc = st.Prepare(db_, std::string(kSelect) + " WHERE request_id = ?", {request_id});
  if (rc == SQLITE_OK) rc = st.Step();
  if (rc == SQLITE_DONE) return tl::unexpected(ErrNotFound());
  if (rc != SQLITE_ROW) return tl::unexpected(SqlError(db_, "history: get error: ", rc));
  auto r = ReadRow(st.get());
  if (!r) return tl::unexpected(Wrap("history: get error: ", r.error()));
  return std::move(*r);
}

std::string LocalTimestamp() { return timefmt::FormatLocal(std::time(nullptr)); }

}  // namespace history
