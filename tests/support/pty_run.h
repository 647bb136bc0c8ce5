#pragma once
// vorn on the slave side of a new pseudo-terminal, as a user at a terminal
// would run it: standard input, output and error are all the terminal.
//
//   testsupport::PtyRun run(env, {"auth", "login"});
//   run.WaitForText("Paste your ...", deadline);   // what the terminal showed
//   int status = run.Reap();
//
// The terminal's line discipline turns each "\n" of the program into
// "\r\n" on the way to the master side.
//
// With VORN_TEST_WINE_VORN naming the Windows build's vorn.exe and
// VORN_TEST_WINE_LAUNCHER its tests' with_env.exe, vorn.exe runs instead,
// under Wine (the prefix and settings of the test's own WINE* environment):
// Wine makes a console of the terminal, and draws what the program writes
// with escape sequences of its own (VisibleText gives what a reader sees).
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/visible_text.h"
#include "support/vorn_process.h"

namespace testsupport {

// Whether PtyRun starts the Windows build under Wine.
bool ConsoleUnderWine();

struct PtyOptions {
  // Under Wine: once vorn.exe has ended, the launcher shows whether the
  // console's input mode that vorn.exe left echoes: "with_env> echo on" or
  // "with_env> echo off".
  bool echo_after = false;
};

class PtyRun {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts vorn in `env`'s HOME with `env`'s environment.
  PtyRun(const VornEnv& env, const std::vector<std::string>& args, const PtyOptions& options = {});
  // Kills the program if it is still running.
  ~PtyRun();
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  bool started() const { return pid_ > 0 && master_ >= 0; }
  pid_t pid() const { return pid_; }
  int master() const { return master_; }

  // Reads the terminal until `text` has appeared; false at the deadline.
  bool WaitForText(const std::string& text, Clock::time_point deadline);
  // The same for what a reader sees (VisibleText: no trailing blanks).
  bool WaitForVisible(const std::string& text, Clock::time_point deadline);
  // Reads the terminal until the program has closed it; false at the deadline.
  bool WaitForEnd(Clock::time_point deadline);
  // Everything the terminal showed so far.
  const std::string& seen() const { return seen_; }
  // What a reader sees of it (VisibleText).
  std::string visible() const;

  // Whether the terminal echoes; nullopt when its settings cannot be read.
  // (Under Wine the console makes the terminal raw while a program reads
  // from it, and echoes by itself.)
  std::optional<bool> Echoes() const;
  // Waits until the terminal has stopped echoing; false at the deadline.
  bool WaitForEchoOff(Clock::time_point deadline) const;

  // Waits for the process to end; its wait status (under Wine the exit code
  // of vorn.exe, of which a Linux process status keeps the low byte).
  int Reap();

 private:
  // One read of what is waiting (up to 50 ms): false once nothing more comes.
  bool ReadSome();

  pid_t pid_ = -1;
  int master_ = -1;
  bool reaped_ = false;
  std::string seen_;
};

}  // namespace testsupport
