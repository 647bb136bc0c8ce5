// Saving never leaves a half-written file: the record goes to a new file in
// the same folder, which is synced and renamed over config.yaml. The lock is
// held on a separate, long-lived lock file because the rename replaces the
// inode of config.yaml itself.
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "config/config.h"
#include "config/yaml_writer.h"
#include "platform/file_lock.h"
#include "platform/file_ops.h"
#include "platform/local_files.h"
#include "platform/path_lookup.h"
#include "platform/paths.h"

namespace config {
namespace {

using Unexpected = tl::unexpected<std::string>;

// A save writes "config.yaml.tmp-" and six characters from mkstemp.
constexpr std::string_view kTempMark = ".tmp-";
constexpr size_t kTempRandomChars = 6;

std::string Errno() { return std::strerror(errno); }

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
  std::string tmp = path + std::string(kTempMark) + std::string(kTempRandomChars, 'X');
  int fd = platform::MakeTempFile(tmp);
  if (fd < 0) return Unexpected("create temporary file in " + dir + ": " + Errno());
  auto fail = [&](const std::string& step) {
    std::string msg = step + ": " + Errno();
    ::close(fd);
    platform::RemoveFile(tmp);
    return Unexpected(msg);
  };
  if (platform::SetOwnerOnly(fd) != 0) return fail("chmod " + tmp);
  if (auto w = WriteAll(fd, data); !w) {
    errno = 0;
    std::string msg = "write " + tmp + ": " + w.error();
    ::close(fd);
    platform::RemoveFile(tmp);
    return Unexpected(msg);
  }
  if (platform::SyncFile(fd) != 0) return fail("sync " + tmp);
  if (::close(fd) != 0) {
    std::string msg = "close " + tmp + ": " + Errno();
    platform::RemoveFile(tmp);
    return Unexpected(msg);
  }
  if (platform::ReplaceFile(tmp, path) != 0) {
    std::string msg = "rename " + tmp + ": " + Errno();
    platform::RemoveFile(tmp);
    return Unexpected(msg);
  }
  // Make the rename itself durable; a failure here leaves a complete file either way.
  platform::SyncFolder(dir);
  return {};
}

// Whether `name` is a temporary file of a save of the file named `base`.
bool IsSaveLeftover(std::string_view name, std::string_view base) {
  if (name.size() != base.size() + kTempMark.size() + kTempRandomChars) return false;
  if (!name.starts_with(base) || name.substr(base.size(), kTempMark.size()) != kTempMark) return false;
  for (char c : name.substr(base.size() + kTempMark.size())) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Removes the temporary files that an interrupted save left in `dir` (one
// may hold the plain token). Runs only under the lock, when no save of
// another process can be writing one. Folders of such a name stay.
tl::expected<void, std::string> RemoveLeftovers(const std::string& dir) {
  const std::string base = platform::FileNameOf(ConfigPath());
  std::string failures;
  auto listed = platform::ForEachName(dir, [&](const std::string& name) {
    if (!IsSaveLeftover(name, base)) return;
    const std::string path = dir + "/" + name;
    auto type = platform::EntryTypeOf(path);
    if (!type || *type == platform::EntryType::kMissing || *type == platform::EntryType::kDirectory) return;
    if (platform::RemoveFile(path) != 0 && errno != ENOENT) {
      if (!failures.empty()) failures += "; ";
      failures += "remove " + path + ": " + Errno();
    }
  });
  if (!listed && listed.error() != ENOENT) return Unexpected("open " + dir + ": " + std::strerror(listed.error()));
  if (!failures.empty()) return Unexpected(failures);
  return {};
}

}  // namespace

tl::expected<void, std::string> Save(const Config& cfg) {
  const std::string dir = ConfigDir();
  if (auto d = platform::MakePrivateDir(dir); !d) return Unexpected("config: mkdir error: " + d.error());

  auto lock = platform::FileLock::Open(ConfigPath() + ".lock");
  if (!lock) return Unexpected("config: open error: " + lock.error());
  if (auto l = lock->TryLockExclusive(); !l) return Unexpected("config: " + l.error());

  // A leftover that cannot go does not stop the save; logout reports it.
  (void)RemoveLeftovers(dir);
  if (auto w = ReplaceFile(dir, ConfigPath(), EncodeYAML(cfg)); !w)
    return Unexpected("config: write error: " + w.error());
  (void)lock->Unlock();  // closing the lock file releases it anyway
  return {};
}

tl::expected<void, std::string> RemoveSaveLeftovers() {
  const std::string dir = ConfigDir();
  if (!platform::IsFolder(dir)) return {};  // no folder, nothing left over
  auto lock = platform::FileLock::Open(ConfigPath() + ".lock");
  if (!lock) return Unexpected("config: open error: " + lock.error());
  // Another process is saving: its own save clears what is left over.
  if (!lock->TryLockExclusive()) return {};
  if (auto r = RemoveLeftovers(dir); !r) return Unexpected("config: " + r.error());
  return {};
}

tl::expected<void, std::string> Config::Save() const { return config::Save(*this); }

}  // namespace config
