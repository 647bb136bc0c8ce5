#pragma once
// File-system steps before the database is opened (POSIX).
#include <string>

namespace history {

struct FsError {
  std::string prefix;   // "history: mkdir error: " and the like; empty on success
  std::string message;  // the cause, "mkdir /x: Permission denied"; empty on success
};

// Creates the directory of `path` with its missing parents (0700), creates
// the file empty with mode 0600 when it is missing, and sets its mode to 0600.
FsError PrepareDBFile(const std::string& path);

}  // namespace history
