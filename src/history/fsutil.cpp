/*
 * Readies the database file before it is opened and removes it with its companions. PrepareDBFile
 * stops at the first failing step and writes sqlite_path when all have passed, so callers must
 * check the result before using that path. RemoveDBFiles instead carries on after a failure and
 * gathers the messages.
 */
#include "history/fsutil.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/file_ops.h"
#include "platform/local_files.h"
#include "platform/paths.h"

namespace history {
namespace {

std::string SysErr(const std::string& op, const std::string& path, int err) {
  return op + " " + path + ": " + std::strerror(err);
}

}  // namespace

FsError PrepareDBFile(const std::string& path, std::string* sqlite_path) {
  const std::string dir = platform::ParentFolder(path);
  // A bare file name has no folder to create.
  if (!dir.empty() && dir != ".") {
    if (auto made = platform::MakeDirectories(dir, 0700); !made) return {"history: mkdir error: ", made.error()};
  }
  // The side files first, so that a refusal leaves everything as it was.
  for (const char* side : {"-journal", "-wal", "-shm"}) {
    if (auto ok = platform::CheckOwnFileIfPresent(path + side); !ok) return {"history: open sqlite error: ", ok.error()};
  }
  auto fd = platform::OpenOwnFile(path, O_RDONLY | O_CREAT, 0600);
  if (!fd) return {"history: create db file error: ", fd.error()};
  // errno is saved at once because close may overwrite it.
  const int chmod_err = platform::SetOwnerOnly(*fd) == 0 ? 0 : errno;
  ::close(*fd);
  if (chmod_err != 0) return {"history: chmod error: ", SysErr("chmod", path, chmod_err)};
  // Only the folder is resolved; resolving the whole path would follow a link at the file name
  // itself.
  const std::string folder = dir.empty() ? "." : dir;
  auto real = platform::RealPath(folder);
  if (!real) return {"history: open sqlite error: ", SysErr("realpath", folder, real.error())};
  *sqlite_path = platform::JoinPath(*real, platform::FileNameOf(path));
  return {};
}

std::vector<std::string> RemoveDBFiles(const std::string& db) {
  std::vector<std::string> failures;
  for (const std::string& path : {db, db + "-wal", db + "-shm"}) {
    auto type = platform::EntryTypeOf(path);
    if (!type) {
      failures.push_back(SysErr("stat", path, type.error()));
      continue;
    }
    if (*type == platform::EntryType::kMissing) continue;
    if (*type != platform::EntryType::kRegular) {
      failures.push_back(path + " is not a regular file; left in place");
      continue;
    }
    // The file may vanish after the type check, so ENOENT counts as removed.
    if (platform::RemoveFile(path) != 0 && errno != ENOENT) failures.push_back(SysErr("remove", path, errno));
  }
  return failures;
}

}  // namespace history
