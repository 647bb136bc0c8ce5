#pragma once
// The local command history: one SQLite file, one table `history`, one row
// per run of vorn. A Store is opened for one piece of work and closed again;
// nothing stays open between runs.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

struct sqlite3;

namespace history {

// One row of the table.
struct Record {
  std::string request_id;
  std::string command;
  int64_t exit_code = 0;
  std::string executed_at;  // RFC 3339, local offset, whole seconds
  std::string status;       // "success" or "failed"
  std::string summary;
  std::string output_snippet;

  bool operator==(const Record&) const = default;
};

inline constexpr std::string_view kErrNotFoundText = "history: record not found";

// Every failure of the store. `message` is the whole text ("history: insert
// error: database is locked"); `cause` is the underlying error's own text and
// `sqlite_code` its SQLite result code (0 when the cause is not SQLite).
struct Error {
  std::string message;
  std::string cause;
  int sqlite_code = 0;
  bool not_found = false;  // the "record not found" error of Get

  bool IsNotFound() const { return not_found; }
};

// The error Get gives when no row holds the id.
Error ErrNotFound();

// One page of rows and the number of all rows matching the filter.
struct Page {
  std::vector<Record> records;
  int64_t total = 0;
};

// How long a write waits for another process's lock before it fails.
inline constexpr int kBusyTimeoutMs = 5000;

// Largest output snippet stored, in bytes.
inline constexpr size_t kMaxSnippetBytes = 500;

class Store {
 public:
  // Creates the directory (0700) and the file (0600) when missing, sets the
  // file mode to 0600, opens the database in WAL mode (commits append to the
  // log without a flush of their own; the log is copied into the database
  // every 100 pages, not at close) and creates the table and its index when
  // missing.
  static tl::expected<Store, Error> Open(const std::string& path);

  Store(Store&& o) noexcept;
  Store& operator=(Store&& o) noexcept;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  ~Store();

  // Writes one record, replacing a row with the same request id. Fills an
  // empty executed_at with the current local time and an empty status from
  // the exit code, masks secrets and URL passwords in the command, masks URL
  // passwords in the summary and cuts it to 4 KiB ("…" marks the cut), and
  // limits the snippet.
  tl::expected<void, Error> Add(Record record);
  // Matching rows, newest first; limit <= 0 means all of them.
  tl::expected<std::vector<Record>, Error> List(int64_t limit, const std::string& status,
                                                const std::string& since);
  // One page (page <= 0 -> 1, page_size <= 0 -> 20) and the matching count.
  tl::expected<Page, Error> ListPaged(int64_t page, int64_t page_size, const std::string& status,
                                      const std::string& since);
  // The row with exactly that request id; ErrNotFound() when there is none.
  tl::expected<Record, Error> Get(const std::string& request_id);
  // Closes the handle; the database's close error, if any, as text. Does
  // nothing on a closed store.
  tl::expected<void, Error> Close();

  // The open connection, for reading its settings; null once closed.
  sqlite3* handle() const { return db_; }

 private:
  explicit Store(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

// The current local time as "2006-01-02T15:04:05+08:00" ("Z" for a zero
// offset).
std::string LocalTimestamp();

}  // namespace history
