// Saving never leaves a half-written file: the record goes to a new file in
// the same folder, which is synced and renamed over config.yaml. The lock is
// held on a separate, long-lived lock file because the rename replaces the
// inode of config.yaml itself.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "config/config.h"
#include "config/yaml_writer.h"
#include "platform/file_lock.h"

namespace config {
namespace {

using Unexpected = tl::unexpected<std::string>;

std::string Errno() { return std::strerror(errno); }

// Creates the folder and its parents; the folder itself always ends up 0700.
tl::expected<void, std::string> MakeConfigDir(const std::string& dir) {
  for (size_t pos = 1; pos <= dir.size(); ++pos) {
    if (pos != dir.size() && dir[pos] != '/') continue;
    std::string part = dir.substr(0, pos);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return Unexpected("mkdir " + part + ": " + Errno());
  }
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return Unexpected("stat " + dir + ": " + Errno());
  if (!S_ISDIR(st.st_mode)) return Unexpected("mkdir " + dir + ": not a directory");
  if ((st.st_mode & 07777) != 0700 && ::chmod(dir.c_str(), 0700) != 0)
    return Unexpected("chmod " + dir + ": " + Errno());
  return {};
}

tl::expected<void, std::string> WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Unexpected(Errno());
    }
    done += static_cast<size_t>(n);
  }
  return {};
}

// Writes `data` to a new 0600 file beside `path` and renames it over `path`.
tl::expected<void, std::string> ReplaceFile(const std::string& dir, const std::string& path,
                                            const std::string& data) {
  std::string tmp = path + ".tmp-XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return Unexpected("create temporary file in " + dir + ": " + Errno());
  auto fail = [&](const std::string& step) {
    std::string msg = step + ": " + Errno();
    ::close(fd);
    ::unlink(tmp.c_str());
    return Unexpected(msg);
  };
  if (::fchmod(fd, 0600) != 0) return fail("chmod " + tmp);
  if (auto w = WriteAll(fd, data); !w) {
    errno = 0;
    std::string msg = "write " + tmp + ": " + w.error();
    ::close(fd);
    ::unlink(tmp.c_str());
    return Unexpected(msg);
  }
  if (::fsync(fd) != 0) return fail("sync " + tmp);
  if (::close(fd) != 0) {
    std::string msg = "close " + tmp + ": " + Errno();
    ::unlink(tmp.c_str());
    return Unexpected(msg);
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    std::string msg = "rename " + tmp + ": " + Errno();
    ::unlink(tmp.c_str());
    return Unexpected(msg);
  }
  // Make the rename itself durable; a failure here leaves a complete file either way.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    (void)::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

}  // namespace

tl::expected<void, std::string> Save(const Config& cfg) {
  const std::string dir = ConfigDir();
  if (auto d = MakeConfigDir(dir); !d) return Unexpected("config: mkdir error: " + d.error());

  auto lock = platform::FileLock::Open(ConfigPath() + ".lock");
  if (!lock) return Unexpected("config: open error: " + lock.error());
  if (auto l = lock->TryLockExclusive(); !l) return Unexpected("config: " + l.error());

  if (auto w = ReplaceFile(dir, ConfigPath(), EncodeYAML(cfg)); !w)
    return Unexpected("config: write error: " + w.error());
  (void)lock->Unlock();  // closing the lock file releases it anyway
  return {};
}

tl::expected<void, std::string> Config::Save() const { return config::Save(*this); }

}  // namespace config
