#include "platform/staged_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/error_text.h"
#include "platform/file_ops.h"
#include "platform/local_files.h"
#include "platform/paths.h"
#include "platform/random.h"

namespace platform {
namespace {

// The interrupt guard: while a staged file is open, SIGINT, SIGTERM and
// SIGHUP first remove the temporary files and then end the process the way
// the signal would have without the guard (the previous disposition, raised
// again). The handler reads only the slots below, each a fixed buffer
// marked in use once its path is complete.
constexpr int kGuardedSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t kSignalCount = sizeof kGuardedSignals / sizeof kGuardedSignals[0];

struct Slot {
  std::atomic<bool> used{false};
  char path[PATH_MAX];
};
// More staged files than a command keeps open at once.
constexpr int kSlots = 4;
Slot g_slots[kSlots];
static_assert(std::atomic<bool>::is_always_lock_free);

struct sigaction g_previous[kSignalCount]{};
bool g_installed[kSignalCount]{};
int g_guarded = 0;      // slots in use; changed under g_guard_mu
std::mutex g_guard_mu;  // never taken by the handler

size_t SignalIndex(int sig) {
  for (size_t i = 0; i < kSignalCount; ++i) {
    if (kGuardedSignals[i] == sig) return i;
  }
  return 0;
}

extern "C" void RemoveStagedFilesAndResignal(int sig) {
  const int saved = errno;
  for (Slot& s : g_slots) {
    if (s.used.load()) (void)::unlink(s.path);
  }
  (void)sigaction(sig, &g_previous[SignalIndex(sig)], nullptr);
  (void)raise(sig);
  errno = saved;
}

// Holds the guarded signals back in this thread meanwhile: one that comes
// is handled once the slot says what to remove.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kGuardedSignals) sigaddset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

// A slot for `path`, the handler installed with the first one; -1 when every
// slot is taken.
int Guard(const std::string& path) {
  std::lock_guard lock(g_guard_mu);
  for (int i = 0; i < kSlots; ++i) {
    Slot& s = g_slots[i];
    if (s.used.load()) continue;
    std::memcpy(s.path, path.c_str(), path.size() + 1);
    s.used.store(true);
    if (g_guarded++ == 0) {
      for (size_t k = 0; k < kSignalCount; ++k) {
        struct sigaction previous {};
        if (sigaction(kGuardedSignals[k], nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
        struct sigaction act {};
        act.sa_handler = RemoveStagedFilesAndResignal;
        sigemptyset(&act.sa_mask);
        for (int other : kGuardedSignals) sigaddset(&act.sa_mask, other);
        g_installed[k] = sigaction(kGuardedSignals[k], &act, &g_previous[k]) == 0;
      }
    }
    return i;
  }
  return -1;
}

// Called once the file is gone or in its place: a signal that still comes
// finds nothing to remove.
void Unguard(int slot) {
  if (slot < 0) return;
  std::lock_guard lock(g_guard_mu);
  g_slots[slot].used.store(false);
  if (--g_guarded > 0) return;
  for (size_t k = 0; k < kSignalCount; ++k) {
    if (g_installed[k]) (void)sigaction(kGuardedSignals[k], &g_previous[k], nullptr);
    g_installed[k] = false;
  }
}

}  // namespace

tl::expected<StagedFile, std::string> StagedFile::Begin(const std::string& target, unsigned mode) {
  StagedFile f;
  f.target_ = target;
  mode_t bits = static_cast<mode_t>(mode);
  if (auto there = OpenOwnForWriting(target, O_WRONLY, 0); there) {
    struct stat st {};
    const bool seen = ::fstat(*there, &st) == 0;
    const int err = errno;
    ::close(*there);
    if (!seen) return tl::unexpected(f.Failure("open", err));
    f.replaces_ = true;
    bits = st.st_mode & 0777;
  } else if (!there.error().refusal.empty() || there.error().sys_errno != ENOENT) {
    return tl::unexpected(there.error().Text(target, SysErrorText));
  }

  SignalsHeld held;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    unsigned char random[8];
    RandomBytes(random, sizeof random);
    f.temp_ = TempNameFor(target, random);
    if (f.temp_.size() >= PATH_MAX) {
      errno = ENAMETOOLONG;
      break;
    }
    // A file that replaces another starts private and gets that one's bits
    // before any byte is written; a new one is made with `mode` less the umask.
    fd = ::open(f.temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, f.replaces_ ? 0600 : bits);
    if (fd < 0 && errno != EEXIST && errno != EINTR) break;
  }
  const auto refused = [&](int err) { return tl::unexpected(f.CreateFailure(err)); };
  if (fd < 0) {
    const int err = errno;
    f.temp_.clear();
    return refused(err);
  }
  f.handle_ = fd;
  f.guard_ = Guard(f.temp_);
  if (f.guard_ < 0) return refused(EMFILE);
  if (f.replaces_ && ::fchmod(fd, bits) != 0) return refused(errno);
  return f;
}

tl::expected<void, std::string> StagedFile::Write(std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(static_cast<int>(handle_), data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return tl::unexpected(Failure("write", n < 0 ? errno : EIO));
    data.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

void StagedFile::Close() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

tl::expected<void, std::string> StagedFile::Commit() {
  std::string failure;
  if (replaces_ && SyncFile(static_cast<int>(handle_)) != 0) {
    failure = Failure("sync", errno);
  } else {
    const int fd = static_cast<int>(std::exchange(handle_, -1));
    if (::close(fd) != 0) failure = Failure("close", errno);
  }
  if (failure.empty() && ReplaceFile(temp_, target_) != 0) failure = Failure("replace", errno);
  if (!failure.empty()) {
    Discard();
    return tl::unexpected(std::move(failure));
  }
  if (replaces_) {
    const std::string dir = ParentFolder(target_);
    SyncFolder(dir.empty() ? "." : dir);
  }
  temp_.clear();
  Unguard(std::exchange(guard_, -1));
  return {};
}

void StagedFile::Discard() {
  Close();
  if (!temp_.empty()) (void)RemoveFile(temp_);
  temp_.clear();
  Unguard(std::exchange(guard_, -1));
}

}  // namespace platform
