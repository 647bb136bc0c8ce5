#pragma once
// File-system steps before the database is opened (POSIX).
#include <string>
#include <vector>

namespace history {

struct FsError {
  std::string prefix;   // "history: mkdir error: " and the like; empty on success
  std::string message;  // the cause, "mkdir /x: Permission denied"; empty on success
};

// Creates the directory of `path` with its missing parents (0700), opens the
// file without following a symbolic link (creating it empty with mode 0600
// when missing) and sets the mode of what it opened to 0600. The files SQLite
// keeps beside it (-journal, -wal, -shm) must be absent or regular files: a
// link or anything else there is refused before SQLite could write through
// it. `sqlite_path` receives the path to open: the real folder (links
// resolved, so a linked folder still serves) and the file name, which SQLite
// is then told never to follow.
FsError PrepareDBFile(const std::string& path, std::string* sqlite_path);

// Removes the database file and its write-ahead companions (-wal, -shm).
// Only regular files go: a folder or anything else of that name is left
// alone. Returns what could not be removed, one text each; a missing file is
// no failure.
std::vector<std::string> RemoveDBFiles(const std::string& path);

}  // namespace history
