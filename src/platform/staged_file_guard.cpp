#include "platform/staged_file_guard.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace platform::staged {
namespace {

constexpr int kGuardedSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGPIPE, SIGXFSZ,
                                   SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF};
constexpr size_t kSignalCount = sizeof kGuardedSignals / sizeof kGuardedSignals[0];

// The handler reads only these slots, each a folder's descriptor and a
// fixed buffer, marked in use once both are complete.
struct Slot {
  std::atomic<bool> used{false};
  int dir = -1;
  char name[NAME_MAX + 1];
};
// More staged files than a command keeps open at once.
constexpr int kSlots = 4;
Slot g_slots[kSlots];
static_assert(std::atomic<bool>::is_always_lock_free);

struct sigaction g_previous[kSignalCount]{};
bool g_installed[kSignalCount]{};
int g_guarded = 0;      // slots in use; changed under g_guard_mu
std::mutex g_guard_mu;  // never taken by the handler

// The copies into a target under way (the low bits) and the first guarded
// signal that came meanwhile (the high bits). One word, so that a signal
// that comes while the last copy ends is either noted before the copy takes
// the word back or finds no copy under way: never lost.
std::atomic<uint32_t> g_copies{0};
constexpr uint32_t kCopyCount = 0xffff;
constexpr int kSignalShift = 16;
static_assert(std::atomic<uint32_t>::is_always_lock_free);

size_t SignalIndex(int sig) {
  for (size_t i = 0; i < kSignalCount; ++i) {
    if (kGuardedSignals[i] == sig) return i;
  }
  return 0;
}

void RemoveStagedFiles() {
  for (Slot& s : g_slots) {
    if (s.used.load()) (void)::unlinkat(s.dir, s.name, 0);
  }
}

// Notes `sig` for the copies under way: false when none is.
bool NotedForCopies(int sig) {
  uint32_t now = g_copies.load();
  while ((now & kCopyCount) != 0) {
    // A signal noted before ends the process first.
    if ((now >> kSignalShift) != 0) return true;
    if (g_copies.compare_exchange_weak(now, now | (static_cast<uint32_t>(sig) << kSignalShift))) return true;
  }
  return false;
}

extern "C" void RemoveStagedFilesAndResignal(int sig) {
  const int saved = errno;
  if (NotedForCopies(sig)) {
    errno = saved;
    return;
  }
  RemoveStagedFiles();
  // The signal is held while this handler runs: raised again, it comes once
  // the handler returns, to the disposition it had before the guard.
  (void)sigaction(sig, &g_previous[SignalIndex(sig)], nullptr);
  (void)raise(sig);
  errno = saved;
}

void Install() {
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

}  // namespace

SignalsHeld::SignalsHeld() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kGuardedSignals) sigaddset(&set, sig);
  pthread_sigmask(SIG_BLOCK, &set, &old_);
}

SignalsHeld::~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

CopyUnderWay::CopyUnderWay() { g_copies.fetch_add(1); }

CopyUnderWay::~CopyUnderWay() {
  uint32_t was = g_copies.load();
  uint32_t now = 0;
  do {
    // The last copy takes the noted signal with it.
    now = (was & kCopyCount) == 1 ? 0 : was - 1;
  } while (!g_copies.compare_exchange_weak(was, now));
  const int sig = now == 0 ? static_cast<int>(was >> kSignalShift) : 0;
  if (sig == 0) return;
  RemoveStagedFiles();
  // This thread takes signals again: the handler ends the process the way
  // the signal would have.
  (void)raise(sig);
}

int Guard(int dir, const std::string& name) {
  if (name.size() > NAME_MAX) return -1;
  std::lock_guard lock(g_guard_mu);
  for (int i = 0; i < kSlots; ++i) {
    Slot& s = g_slots[i];
    if (s.used.load()) continue;
    s.dir = dir;
    std::memcpy(s.name, name.c_str(), name.size() + 1);
    s.used.store(true);
    if (g_guarded++ == 0) Install();
    return i;
  }
  return -1;
}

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

}  // namespace platform::staged
