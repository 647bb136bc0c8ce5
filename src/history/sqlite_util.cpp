/*
 * Prepares, binds and runs SQLite statements, trying again while another connection holds a lock.
 * ExecRetry builds a new Stmt for each try and steps it to its end, and IsBusy decides whether a
 * failure is worth another round. All calls go through Lib(), so the library must be loaded first.
 */
#include "history/sqlite_util.h"

#include <chrono>
#include <thread>

namespace history::sqlite {

int Stmt::Prepare(sqlite3* db, std::string_view sql, const std::vector<Param>& params) {
  if (stmt_ != nullptr) Lib().finalize(stmt_);
  stmt_ = nullptr;
  int rc = Lib().prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
  if (rc != SQLITE_OK) return rc;
  int i = 1;
  for (const auto& p : params) {
    if (const auto* s = std::get_if<std::string>(&p)) {
      // SQLITE_TRANSIENT makes SQLite copy the text, so `params` may be gone by the time the
      // statement is stepped.
      rc = Lib().bind_text(stmt_, i, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    } else {
      rc = Lib().bind_int64(stmt_, i, std::get<int64_t>(p));
    }
    if (rc != SQLITE_OK) return rc;
    ++i;
  }
  return SQLITE_OK;
}

bool IsBusy(int rc) {
  // Extended codes keep the primary code in the low byte: 517 (SQLITE_BUSY_SNAPSHOT) & 0xff is 5,
  // SQLITE_BUSY.
  int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

int ExecRetry(sqlite3* db, std::string_view sql, const std::vector<Param>& params, int budget_ms,
              std::string* first) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(budget_ms);
  auto pause = std::chrono::milliseconds(2);
  for (;;) {
    Stmt st;
    int rc = st.Prepare(db, sql, params);
    if (rc == SQLITE_OK) {
      // Drops text left by an earlier try that read a row and then met a lock.
      if (first != nullptr) first->clear();
      for (bool first_row = true; (rc = st.Step()) == SQLITE_ROW; first_row = false) {
        if (first_row && first != nullptr) {
          const auto* p = reinterpret_cast<const char*>(Lib().column_text(st.get(), 0));
          if (p != nullptr) first->assign(p, static_cast<size_t>(Lib().column_bytes(st.get(), 0)));
        }
      }
      if (rc == SQLITE_DONE) return SQLITE_OK;
    }
    // Some lock conflicts (changing the journal mode, a first reader
    // recovering the log) return at once without waiting in the busy
    // handler: wait here a little and try again.
    if (!IsBusy(rc) || Clock::now() >= deadline) return rc;
    std::this_thread::sleep_for(pause);
    // Pauses run 2, 4, 8, 16, 32 and then stay at 64 ms.
    if (pause < std::chrono::milliseconds(50)) pause *= 2;
  }
}

std::string ErrText(sqlite3* db, int rc) {
  if (db != nullptr && Lib().errcode(db) != SQLITE_OK) return Lib().errmsg(db);
  return Lib().errstr(rc);
}

}  // namespace history::sqlite
