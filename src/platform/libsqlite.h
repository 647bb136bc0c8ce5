#pragma once
// SQLite, loaded on first use: only the command history needs it, so the
// program does not link it and a command that never touches the history
// starts without mapping it. Callers go through the function table instead of
// its symbols; each entry has the type of the SQLite function it names.
#include <sqlite3.h>

#include <string>

#include <tl/expected.hpp>

namespace platform {

struct SqliteApi {
  decltype(&::sqlite3_open_v2) open_v2;
  decltype(&::sqlite3_close) close;
  decltype(&::sqlite3_close_v2) close_v2;
  decltype(&::sqlite3_busy_timeout) busy_timeout;
  decltype(&::sqlite3_db_config) db_config;
  decltype(&::sqlite3_wal_hook) wal_hook;
  decltype(&::sqlite3_wal_checkpoint_v2) wal_checkpoint_v2;
  decltype(&::sqlite3_prepare_v2) prepare_v2;
  decltype(&::sqlite3_bind_text) bind_text;
  decltype(&::sqlite3_bind_int64) bind_int64;
  decltype(&::sqlite3_step) step;
  decltype(&::sqlite3_reset) reset;
  decltype(&::sqlite3_finalize) finalize;
  decltype(&::sqlite3_column_type) column_type;
  decltype(&::sqlite3_column_text) column_text;
  decltype(&::sqlite3_column_bytes) column_bytes;
  decltype(&::sqlite3_column_int64) column_int64;
  decltype(&::sqlite3_errcode) errcode;
  decltype(&::sqlite3_errmsg) errmsg;
  decltype(&::sqlite3_errstr) errstr;
};

// The loaded library, or why it could not be loaded ("cannot load
// libsqlite3: …"). Thread-safe; the first call loads it.
tl::expected<const SqliteApi*, std::string> Sqlite();

}  // namespace platform
