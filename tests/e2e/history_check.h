#pragma once
// The database's own check of a history file, through the store's
// connection: "ok" when every page, row and index entry is sound.
#include <string>

#include "history/sqlite_util.h"
#include "history/store.h"

namespace testsupport {

inline std::string HistoryIntegrity(const std::string& db_path) {
  auto store = history::Store::Open(db_path);
  if (!store) return store.error().message;
  history::sqlite::Stmt st;
  if (st.Prepare(store->handle(), "PRAGMA integrity_check", {}) != SQLITE_OK || st.Step() != SQLITE_ROW) {
    return "integrity_check failed to run";
  }
  const auto* text = reinterpret_cast<const char*>(history::sqlite::Lib().column_text(st.get(), 0));
  return text != nullptr ? text : "";
}

}  // namespace testsupport
