#pragma once
// Thin helpers over the SQLite C API used by the store: an owning statement
// handle with parameter binding, and a retry for the statements that may meet
// another process's lock while the schema is being set up.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/libsqlite.h"

namespace history::sqlite {

// The library's functions. Only valid once platform::Sqlite() has loaded it:
// Store::Open loads it before anything else, and no statement or connection
// exists without an open store.
inline const platform::SqliteApi& Lib() { return **platform::Sqlite(); }

// A parameter: text or integer. The store never binds null.
using Param = std::variant<std::string, int64_t>;

class Stmt {
 public:
  Stmt() = default;
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  ~Stmt() {
    if (stmt_ != nullptr) Lib().finalize(stmt_);
  }

  // Prepares `sql` and binds `params` in order; the SQLite result code.
  int Prepare(sqlite3* db, std::string_view sql, const std::vector<Param>& params);
  // One step: SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() { return Lib().step(stmt_); }
  int Reset() { return Lib().reset(stmt_); }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Whether a result code means another connection holds a lock.
bool IsBusy(int rc);

// Runs a statement, stepping it again while it reports a lock, for up to
// `budget_ms` beyond the connection's own busy time-out. With `first`, the
// first column of its first row lands there as text (empty without a row).
int ExecRetry(sqlite3* db, std::string_view sql, const std::vector<Param>& params, int budget_ms,
              std::string* first = nullptr);

// The connection's last error text, or the generic text of `rc`.
std::string ErrText(sqlite3* db, int rc);

}  // namespace history::sqlite
