#pragma once
// POSIX systems only: the signal guard of staged files (staged_file.h).
// While a staged file is open, a signal that would end the process removes
// its temporary file first, then ends the process the way the signal would
// have without the guard: the interrupt, termination and hang-up signals
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT), a broken pipe (SIGPIPE), a file-size
// limit passed (SIGXFSZ), and the timer and user signals whose default is to
// end the process (SIGALRM, SIGVTALRM, SIGPROF, SIGUSR1, SIGUSR2). A signal
// that is ignored stays ignored; the fault signals (SIGSEGV, SIGBUS, ...)
// and the real-time signals are left as they are.
#include <signal.h>

#include <string>

namespace platform::staged {

// Holds the guarded signals back in this thread while it lives: one that
// comes meanwhile is handled once it goes.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

// Marks a copy into a target (or the making of a temporary file) under way
// while it lives, where one may start.
// A guarded signal that comes meanwhile, to whichever thread of the process
// takes it (a library's own threads do not hold it back), waits: once the
// last copy under way has ended, the first such signal is raised again in
// this thread, and its handler removes the temporary files and ends the
// process. A signal that is to end the process at once marks the process
// as ending first: no copy starts after it (started() is false). Live it
// around a SignalsHeld, so that the signal is raised after this thread
// takes signals again.
class CopyUnderWay {
 public:
  CopyUnderWay();
  ~CopyUnderWay();
  CopyUnderWay(const CopyUnderWay&) = delete;
  CopyUnderWay& operator=(const CopyUnderWay&) = delete;
  // False where a signal is ending the process: the copy must not begin.
  bool started() const { return started_; }

 private:
  bool started_ = false;
};

// A slot that removes a temporary file when a guarded signal comes (the
// handlers installed with the first slot taken); -1 when every slot is
// taken. It names no file until GuardName.
int Guard();
// Names the file the slot removes: `name` in the folder open as `dir`
// (unlinkat, so that it is the file of that folder even after the folder
// was moved). Named before the file is made, so that a signal that comes
// once it is there removes it; the slot counts as unused while the name is
// written, so that a handler never reads half a name. False where the name
// is too long. `dir` must stay open until the slot is freed.
bool GuardName(int slot, int dir, const std::string& name);
// Lets the slot's name go (a file that another holds under the name, or one
// never made): a signal that comes then removes nothing for it.
void LetGo(int slot);
// Frees the slot (nothing for -1): a signal that still comes finds nothing
// to remove; the handlers go with the last slot.
void Unguard(int slot);

}  // namespace platform::staged
