#pragma once
// File-system steps before the database is opened (POSIX).
#include <string>
#include <vector>

namespace history {

struct FsError {
  std::string prefix;   // "history: mkdir error: " and the like; empty on success
  std::string message;  // the cause, "mkdir /x: Permission denied"; empty on success
};

// Creates the directory of `path` with its missing parents (0700), creates
// the file empty with mode 0600 when it is missing, and sets its mode to 0600.
FsError PrepareDBFile(const std::string& path);

// Removes the database file and its write-ahead companions (-wal, -shm).
// Only regular files go: a folder or anything else of that name is left
// alone. Returns what could not be removed, one text each; a missing file is
// no failure.
std::vector<std::string> RemoveDBFiles(const std::string& path);

}  // namespace history
