#include "history/fsutil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace history {
namespace {

std::string SysErr(const std::string& op, const std::string& path, int err) {
  return op + " " + path + ": " + std::strerror(err);
}

// mkdir -p with mode 0700 for the directories it creates; existing ones are
// left as they are.
FsError MakeDirs(const std::filesystem::path& dir) {
  std::filesystem::path cur;
  for (const auto& part : dir) {
    cur /= part;
    const std::string p = cur.string();
    if (p.empty() || p == "/" || p == ".") continue;
    if (::mkdir(p.c_str(), 0700) == 0) continue;
    int err = errno;
    struct stat st {};
    if (err == EEXIST && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    if (err == EEXIST) err = ENOTDIR;
    return {"history: mkdir error: ", SysErr("mkdir", p, err)};
  }
  return {};
}

}  // namespace

FsError PrepareDBFile(const std::string& path) {
  const std::filesystem::path dir = std::filesystem::path(path).parent_path();
  if (!dir.empty() && dir != ".") {
    if (auto e = MakeDirs(dir); !e.message.empty()) return e;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return {"history: create db file error: ", SysErr("open", path, errno)};
    ::close(fd);
  }
  if (::chmod(path.c_str(), 0600) != 0) return {"history: chmod error: ", SysErr("chmod", path, errno)};
  return {};
}

std::vector<std::string> RemoveDBFiles(const std::string& db) {
  std::vector<std::string> failures;
  for (const std::string& path : {db, db + "-wal", db + "-shm"}) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) failures.push_back(SysErr("stat", path, errno));
      continue;
    }
    if (!S_ISREG(st.st_mode)) {
      failures.push_back(path + " is not a regular file; left in place");
      continue;
    }
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) failures.push_back(SysErr("remove", path, errno));
  }
  return failures;
}

}  // namespace history
