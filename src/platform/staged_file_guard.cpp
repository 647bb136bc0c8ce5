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
// fixed buffer, marked named once both are complete.
struct Slot {
  bool taken = false;  // by a staged file; changed under g_guard_mu
  std::atomic<bool> named{false};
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

// The copies into a target under way (the low bits), the first guarded
// signal that came meanwhile (the bits above) and the mark of a process that
// a signal ends (the top bit, alone in the word once set). One word, so that
// a signal and a copy never miss each other: a signal either is noted for
// the copies under way, or marks the process as ending where none is, and a
// copy starts only where the process is not marked. The last copy out that
// takes a noted signal leaves the mark too.
std::atomic<uint32_t> g_copies{0};
constexpr uint32_t kCopyCount = 0xffff;
constexpr int kSignalShift = 16;
constexpr uint32_t kSignalBits = 0x7fff0000;
constexpr uint32_t kEnding = uint32_t{1} << 31;
static_assert(std::atomic<uint32_t>::is_always_lock_free);

size_t SignalIndex(int sig) {
  for (size_t i = 0; i < kSignalCount; ++i) {
    if (kGuardedSignals[i] == sig) return i;
  }
  return 0;
}

void RemoveStagedFiles() {
  for (Slot& s : g_slots) {
    if (s.named.load()) (void)::unlinkat(s.dir, s.name, 0);
  }
}

// Notes `sig` for the copies under way (true), or marks the process as
// ending where none is, or finds it marked (false): it is then to end.
bool NotedForCopies(int sig) {
  uint32_t now = g_copies.load();
  for (;;) {
    if ((now & kEnding) != 0) return false;
    if ((now & kCopyCount) == 0) {
      if (g_copies.compare_exchange_weak(now, kEnding)) return false;
      continue;
    }
    // A signal noted before ends the process first.
    if ((now & kSignalBits) != 0) return true;
    if (g_copies.compare_exchange_weak(now, now | (static_cast<uint32_t>(sig) << kSignalShift))) return true;
  }
}

extern "C" void RemoveStagedFilesAndResignal(int sig) {
  const int saved = errno;
  if (!NotedForCopies(sig)) {
    RemoveStagedFiles();
    // The signal is held while this handler runs: raised again, it comes
    // once the handler returns, to the disposition it had before the guard.
    (void)sigaction(sig, &g_previous[SignalIndex(sig)], nullptr);
    (void)raise(sig);
  }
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

CopyUnderWay::CopyUnderWay() {
  uint32_t now = g_copies.load();
  while ((now & kEnding) == 0) {
    if (g_copies.compare_exchange_weak(now, now + 1)) {
      started_ = true;
      return;
    }
  }
}

CopyUnderWay::~CopyUnderWay() {
  if (!started_) return;
  uint32_t was = g_copies.load();
  uint32_t now = 0;
  do {
    // The last copy takes the noted signal with it and marks the process
    // as ending: no copy starts after it.
    const bool last = (was & kCopyCount) == 1;
    now = !last ? was - 1 : (was & kSignalBits) != 0 ? kEnding : 0;
  } while (!g_copies.compare_exchange_weak(was, now));
  if (now != kEnding) return;
  // This thread takes signals again: the handler finds the mark, removes
  // the temporary files and ends the process the way the signal would have.
  (void)raise(static_cast<int>((was & kSignalBits) >> kSignalShift));
}

int Guard() {
  std::lock_guard lock(g_guard_mu);
  for (int i = 0; i < kSlots; ++i) {
    Slot& s = g_slots[i];
    if (s.taken) continue;
    s.taken = true;
    if (g_guarded++ == 0) Install();
    return i;
  }
  return -1;
}

bool GuardName(int slot, int dir, const std::string& name) {
  if (slot < 0 || name.size() > NAME_MAX) return false;
  Slot& s = g_slots[slot];
  s.named.store(false);
  s.dir = dir;
  std::memcpy(s.name, name.c_str(), name.size() + 1);
  s.named.store(true);
  return true;
}

void LetGo(int slot) {
  if (slot >= 0) g_slots[slot].named.store(false);
}

void Unguard(int slot) {
  if (slot < 0) return;
  std::lock_guard lock(g_guard_mu);
  g_slots[slot].named.store(false);
  g_slots[slot].taken = false;
  if (--g_guarded > 0) return;
  for (size_t k = 0; k < kSignalCount; ++k) {
    if (g_installed[k]) (void)sigaction(kGuardedSignals[k], &g_previous[k], nullptr);
    g_installed[k] = false;
  }
}

}  // namespace platform::staged
