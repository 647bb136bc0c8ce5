// Loaded into vorn with LD_PRELOAD by end-to-end tests that need a second
// thread in it which holds no signal back, as a library's own threads may
// (a keyring library's, say): a signal sent to the process may then be
// taken by that thread while another one works. When VORN_TEST_SIGNAL_FILE
// names a file, the first ftruncate of that file sends SIGINT to the
// process, then waits a moment before it truncates, so that a signal taken
// at once would end vorn before the file changes.
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

void* Idle(void*) {
  sigset_t none;
  sigemptyset(&none);
  pthread_sigmask(SIG_SETMASK, &none, nullptr);
  for (;;) pause();
  return nullptr;
}

// In vorn alone: a program that starts it (setpriv, say) may need to be
// the one thread of its process.
__attribute__((constructor)) void StartIdleThread() {
  if (std::strcmp(program_invocation_short_name, "vorn") != 0) return;
  pthread_t thread;
  if (pthread_create(&thread, nullptr, Idle, nullptr) == 0) pthread_detach(thread);
}

// Whether `fd` is the file VORN_TEST_SIGNAL_FILE names.
bool IsSignalFile(int fd) {
  const char* path = std::getenv("VORN_TEST_SIGNAL_FILE");
  struct stat named {};
  struct stat open {};
  return path != nullptr && ::stat(path, &named) == 0 && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
         named.st_ino == open.st_ino;
}

std::atomic<bool> g_sent{false};

}  // namespace

extern "C" int ftruncate(int fd, off_t length) {
  using Real = int (*)(int, off_t);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "ftruncate"));
  if (IsSignalFile(fd) && !g_sent.exchange(true)) {
    (void)kill(getpid(), SIGINT);
    const struct timespec moment {0, 300 * 1000 * 1000};
    (void)nanosleep(&moment, nullptr);
  }
  if (real == nullptr) return -1;
  return real(fd, length);
}
