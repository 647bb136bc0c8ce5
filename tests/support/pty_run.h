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
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/vorn_process.h"

namespace testsupport {

class PtyRun {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts vorn in `env`'s HOME with `env`'s environment.
  PtyRun(const VornEnv& env, const std::vector<std::string>& args);
  // Kills the program if it is still running.
  ~PtyRun();
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  bool started() const { return pid_ > 0 && master_ >= 0; }
  pid_t pid() const { return pid_; }
  int master() const { return master_; }

  // Reads the terminal until `text` has appeared; false at the deadline.
  bool WaitForText(const std::string& text, Clock::time_point deadline);
  // Reads the terminal until the program has closed it; false at the deadline.
  bool WaitForEnd(Clock::time_point deadline);
  // Everything the terminal showed so far.
  const std::string& seen() const { return seen_; }

  // Whether the terminal echoes; nullopt when its settings cannot be read.
  std::optional<bool> Echoes() const;

  // Waits for the process to end; its wait status.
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
