#pragma once
// Runs the vorn binary of this build tree the way a user would, for
// end-to-end tests: a fresh temporary HOME, a scrubbed environment with the
// tests' fixed time zone, the given standard input and a time limit. The
// program's waits (retry back-off) are switched off with VORN_TEST_NO_WAIT=1;
// SetEnv("VORN_TEST_NO_WAIT", "0") brings them back.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/run_limit.h"
#include "support/temp_dir.h"

namespace testsupport {

struct RunResult {
  int exit_code = -1;   // -1 when killed by a signal (a crash on Windows) or the time limit
  int term_signal = 0;  // POSIX: the signal that ended the program, if one did
  bool timed_out = false;
  std::string out;
  std::string err;
  // The most resident memory the program held (KiB), counting the pages it
  // shared with the test process between fork and exec: an upper bound (on
  // Windows its peak working set).
  long peak_rss_kib = 0;
};

// Limits the program runs under.
struct RunOptions {
  // Bytes of address space (RLIMIT_AS; on Windows the memory the process may
  // commit, through a job object); 0: no limit.
  uint64_t address_space_limit = 0;
};

// Runs any program with an exact environment, under the given limits (a run
// that would take more address space than allowed fails instead). Each run
// counts towards the case's runs (CountRun).
RunResult RunProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                     const std::string& stdin_text, std::chrono::milliseconds limit,
                     const std::filesystem::path& cwd = {}, const RunOptions& options = {});

// The environment every program gets on this system: `home` as the home
// folder, a fixed search path and the tests' time zone; nothing of the
// developer's own session.
std::map<std::string, std::string> SystemEnvironment(const std::filesystem::path& home);

class VornEnv {
 public:
  VornEnv();
  const std::filesystem::path& home() const { return profile_; }
  std::filesystem::path config_path() const { return home() / ".vorn" / "config.yaml"; }
  std::filesystem::path history_path() const { return home() / ".cache" / "vorn" / "history.db"; }

  // Extra environment for every run (VORN_*, DBUS_SESSION_BUS_ADDRESS, ...).
  void SetEnv(const std::string& key, const std::string& value) { extra_[key] = value; }
  void UnsetEnv(const std::string& key) { extra_.erase(key); }
  // Moves what the home folder holds into its new folder `name` (UTF-8),
  // which is the home of every later run from then on: a profile folder
  // named in other letters than ASCII. The first home stays the folder
  // around it (outer()), so that a test sees what a run made elsewhere.
  void MoveHome(std::string_view name);
  const TempDir& outer() const { return home_; }
  // Caps the address space of every later run (bytes; 0 for no cap).
  void LimitAddressSpace(size_t bytes) { address_space_ = bytes; }

  // Runs vorn in `cwd` (HOME when empty).
  RunResult Run(const std::vector<std::string>& args, const std::string& stdin_text = "",
                std::chrono::milliseconds limit = kRunLimit,
                const std::filesystem::path& cwd = {}, const RunOptions& options = {}) const;

  // The environment every run gets (for tests that start vorn themselves).
  std::map<std::string, std::string> Environment() const;

  // Writes ~/.vorn/config.yaml with the given text (0600 in a 0700 folder).
  void WriteConfig(const std::string& yaml) const;
  std::string ReadConfig() const;

 private:
  TempDir home_;
  std::filesystem::path profile_ = home_.path();
  std::map<std::string, std::string> extra_;
  size_t address_space_ = 0;
};

// The lines of an output or file text without their line ends (a last line
// without one counts too).
std::vector<std::string> OutputLines(const std::string& text);

// The vorn binary of this build tree.
const std::string& VornBinary();
// The tests folder of the source tree (golden files).
const std::string& TestsDir();

// Makes every later run of `env` write each host name it looks up, one a
// line, to `log` and fail the look-up, without asking any name server
// (numeric addresses still work).
void TrapNameLookups(VornEnv& env, const std::filesystem::path& log);

#ifndef _WIN32
// Makes every later run of `env` load `library` before its own libraries.
void PreloadLibrary(VornEnv& env, const std::string& library);
// The library that, preloaded into vorn, starts a thread holding no signal
// back and sends SIGINT to the process at the first ftruncate of the file
// VORN_TEST_SIGNAL_FILE names (tests/preload/signal_thread.cpp).
const std::string& SignalThreadLibrary();
#endif

}  // namespace testsupport
