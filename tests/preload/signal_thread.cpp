// Loaded into vorn with LD_PRELOAD by end-to-end tests that need a second
// thread in it which holds no signal back, as a library's own threads may
// (a keyring library's, say): a signal sent to the process may then be
// taken by that thread while another one works. VORN_TEST_SIGNAL_FILE names
// the file a staged write replaces, and VORN_TEST_SIGNAL_AT when SIGINT
// comes:
// - unset: the first ftruncate of that file sends SIGINT to the process,
//   then waits a moment before it truncates, so that a signal taken at once
//   would end vorn before the file changes;
// - "made": SIGINT is sent to the second thread right after the temporary
//   file of that file is made (".NAME.vorn-...", created exclusively), and
//   the open returns once the handler has begun to remove files or has
//   returned (or after 2 s);
// - "named": SIGINT is sent to the second thread right before that
//   temporary file is made, the file is made once the handler is at its
//   raise or has returned (or after 2 s), and the handler is held at its
//   raise until the file is there (or 2 s), so that a handler which looked
//   for the file before it was made would end vorn with the file left;
// - "unlinkat" or "raise": SIGINT is sent to the second thread at the first
//   write into that temporary file, and the handler is held there, at its
//   first call of that function, until the copy into the file has begun
//   (its ftruncate, which then waits a moment, so that the handler would
//   end vorn while the file is empty) or 2 s have passed; the write goes on
//   once the handler is held (or after 2 s), so the signal is taken before
//   any copy begins.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum class At { kTruncate, kMade, kNamed, kUnlinkat, kRaise };

bool g_in_vorn = false;
At g_at = At::kTruncate;
// ".NAME.vorn-" of VORN_TEST_SIGNAL_FILE; a plain buffer, set before the
// library's objects would be constructed.
char g_temp_prefix[NAME_MAX + 1];
pthread_t g_idle;
std::atomic<int> g_temp_fd{-1};
std::atomic<bool> g_sent{false};
std::atomic<bool> g_handling{false};
std::atomic<bool> g_held_once{false};
std::atomic<bool> g_holding{false};
std::atomic<bool> g_copy_begun{false};
std::atomic<bool> g_made{false};

template <typename F>
F Real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
using FtruncateFn = int (*)(int, off_t);
using OpenatFn = int (*)(int, const char*, int, ...);
using WriteFn = ssize_t (*)(int, const void*, size_t);
using UnlinkatFn = int (*)(int, const char*, int);
using RaiseFn = int (*)(int);
FtruncateFn g_ftruncate = nullptr;
OpenatFn g_openat = nullptr;
WriteFn g_write = nullptr;
UnlinkatFn g_unlinkat = nullptr;
RaiseFn g_raise = nullptr;

void* Idle(void*) {
  sigset_t none;
  sigemptyset(&none);
  pthread_sigmask(SIG_SETMASK, &none, nullptr);
  for (;;) {
    // Returns once a handler has run in this thread: one that only noted
    // its signal calls nothing that is watched here.
    pause();
    g_handling.store(true);
  }
  return nullptr;
}

double Now() {
  struct timespec t {};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Waits, async-signal-safe, until `flag` is set or 2 s have passed.
void WaitFor(const std::atomic<bool>& flag) {
  const double until = Now() + 2;
  const struct timespec tick {0, 1000 * 1000};
  while (!flag.load() && Now() < until) (void)nanosleep(&tick, nullptr);
}

// The second thread, in the function `at`, is held (once) until the copy
// has begun.
void HoldIfHandler(At at) {
  if (!pthread_equal(pthread_self(), g_idle)) return;
  if (g_at == At::kNamed) {
    if (at != At::kRaise) return;
    g_handling.store(true);
    WaitFor(g_made);
    return;
  }
  g_handling.store(true);
  if (g_at != at || g_held_once.exchange(true)) return;
  g_holding.store(true);
  WaitFor(g_copy_begun);
}

// In vorn alone: a program that starts it (setpriv, say) may need to be
// the one thread of its process. The functions passed on to are looked up
// here, not in a signal handler.
__attribute__((constructor)) void StartIdleThread() {
  g_ftruncate = Real<FtruncateFn>("ftruncate");
  g_openat = Real<OpenatFn>("openat");
  g_write = Real<WriteFn>("write");
  g_unlinkat = Real<UnlinkatFn>("unlinkat");
  g_raise = Real<RaiseFn>("raise");
  if (std::strcmp(program_invocation_short_name, "vorn") != 0) return;
  const char* at = std::getenv("VORN_TEST_SIGNAL_AT");
  const auto is = [at](const char* word) { return at != nullptr && std::strcmp(at, word) == 0; };
  g_at = is("made")       ? At::kMade
         : is("named")    ? At::kNamed
         : is("unlinkat") ? At::kUnlinkat
         : is("raise")    ? At::kRaise
                          : At::kTruncate;
  if (const char* path = std::getenv("VORN_TEST_SIGNAL_FILE")) {
    const char* slash = std::strrchr(path, '/');
    (void)std::snprintf(g_temp_prefix, sizeof g_temp_prefix, ".%s.vorn-", slash != nullptr ? slash + 1 : path);
  }
  if (pthread_create(&g_idle, nullptr, Idle, nullptr) == 0) {
    pthread_detach(g_idle);
    g_in_vorn = true;
  }
}

// Whether `fd` is the file VORN_TEST_SIGNAL_FILE names.
bool IsSignalFile(int fd) {
  const char* path = std::getenv("VORN_TEST_SIGNAL_FILE");
  struct stat named {};
  struct stat open {};
  return path != nullptr && ::stat(path, &named) == 0 && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
         named.st_ino == open.st_ino;
}

bool IsTemporaryName(const char* path) {
  if (g_temp_prefix[0] == '\0') return false;
  const char* slash = std::strrchr(path, '/');
  return std::strncmp(slash != nullptr ? slash + 1 : path, g_temp_prefix, std::strlen(g_temp_prefix)) == 0;
}

}  // namespace

extern "C" int ftruncate(int fd, off_t length) {
  if (g_ftruncate == nullptr) return -1;
  if (!g_in_vorn || !IsSignalFile(fd)) return g_ftruncate(fd, length);
  if (g_at == At::kTruncate) {
    if (!g_sent.exchange(true)) {
      (void)kill(getpid(), SIGINT);
      const struct timespec moment {0, 300 * 1000 * 1000};
      (void)nanosleep(&moment, nullptr);
    }
    return g_ftruncate(fd, length);
  }
  const int done = g_ftruncate(fd, length);
  const int err = errno;
  if (!g_copy_begun.exchange(true) && g_holding.load()) {
    const struct timespec moment {0, 300 * 1000 * 1000};
    (void)nanosleep(&moment, nullptr);
  }
  errno = err;
  return done;
}

extern "C" int openat(int dir, const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, unsigned));
    va_end(args);
  }
  if (g_openat == nullptr) return -1;
  const bool temporary = g_in_vorn && (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) && IsTemporaryName(path);
  if (temporary && g_at == At::kNamed && !g_sent.exchange(true)) {
    (void)pthread_kill(g_idle, SIGINT);
    WaitFor(g_handling);
  }
  const int fd = g_openat(dir, path, flags, mode);
  if (!temporary || fd < 0) return fd;
  const int err = errno;
  g_temp_fd.store(fd);
  g_made.store(true);
  if (g_at == At::kMade && !g_sent.exchange(true)) {
    (void)pthread_kill(g_idle, SIGINT);
    WaitFor(g_handling);
  }
  errno = err;
  return fd;
}

extern "C" ssize_t write(int fd, const void* buf, size_t n) {
  if (g_write == nullptr) return -1;
  if (g_in_vorn && (g_at == At::kUnlinkat || g_at == At::kRaise) && fd == g_temp_fd.load() &&
      !g_sent.exchange(true)) {
    (void)pthread_kill(g_idle, SIGINT);
    WaitFor(g_holding);
  }
  return g_write(fd, buf, n);
}

extern "C" int unlinkat(int dir, const char* path, int flags) {
  if (g_in_vorn) HoldIfHandler(At::kUnlinkat);
  return g_unlinkat != nullptr ? g_unlinkat(dir, path, flags) : -1;
}

extern "C" int raise(int sig) {
  if (g_in_vorn) HoldIfHandler(At::kRaise);
  return g_raise != nullptr ? g_raise(sig) : -1;
}
