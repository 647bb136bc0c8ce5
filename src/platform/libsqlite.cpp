/*
 * Binds the SQLite functions into one static table and hands out a pointer to it, or the error
 * text when loading fails. Sqlite() calls Load() the first time and keeps what it returned, so a
 * failed load is not tried again in the same process.
 */
#include "platform/libsqlite.h"

#include "platform/shared_library.h"

namespace platform {
namespace {

tl::expected<const SqliteApi*, std::string> Load() {
  static SqliteApi api{};
  return LoadApi("libsqlite3", "libsqlite3-0", {"libsqlite3.so.0", "libsqlite3.so"}, api, [](SharedLibrary& lib) {
    // The chain stops at the first Bind that yields false. A field added to SqliteApi needs its
    // own Bind here, or it keeps the null from api{} and a call through it crashes.
    return lib.Bind(api.open_v2, "sqlite3_open_v2") && lib.Bind(api.close, "sqlite3_close") &&
           lib.Bind(api.close_v2, "sqlite3_close_v2") && lib.Bind(api.busy_timeout, "sqlite3_busy_timeout") &&
           lib.Bind(api.db_config, "sqlite3_db_config") && lib.Bind(api.wal_hook, "sqlite3_wal_hook") &&
           lib.Bind(api.wal_checkpoint_v2, "sqlite3_wal_checkpoint_v2") &&
           lib.Bind(api.prepare_v2, "sqlite3_prepare_v2") && lib.Bind(api.bind_text, "sqlite3_bind_text") &&
           lib.Bind(api.bind_int64, "sqlite3_bind_int64") && lib.Bind(api.step, "sqlite3_step") &&
           lib.Bind(api.reset, "sqlite3_reset") && lib.Bind(api.finalize, "sqlite3_finalize") &&
           lib.Bind(api.column_type, "sqlite3_column_type") && lib.Bind(api.column_text, "sqlite3_column_text") &&
           lib.Bind(api.column_bytes, "sqlite3_column_bytes") &&
           lib.Bind(api.column_int64, "sqlite3_column_int64") && lib.Bind(api.errcode, "sqlite3_errcode") &&
           lib.Bind(api.errmsg, "sqlite3_errmsg") && lib.Bind(api.errstr, "sqlite3_errstr");
  });
}

}  // namespace

tl::expected<const SqliteApi*, std::string> Sqlite() {
  static const tl::expected<const SqliteApi*, std::string> loaded = Load();
  return loaded;
}

}  // namespace platform
