#pragma once
// Starting another program: the executable search, the environment a child
// gets, and one run of a child whose standard output and error arrive as
// lines. The child starts from an argument list, never through a shell, in
// a working directory set for it alone (vorn's own never changes), with
// standard input on the null device.
//
//   auto prog = platform::FindExecutable("ossutil", platform::SearchPath());
//   auto end = platform::RunChild({.program = *prog, .args = {"cp", ...}, .dir = target},
//                                 [](platform::Stream s, std::string_view line) { ... }, stop);
//   if (end && !end->Success()) ... end->Text() ("exit status 3", "signal: killed")
//
// (A Windows port would quote the argument list by the standard rules of
// CommandLineToArgvW and refuse .bat and .cmd programs, which the command
// interpreter would read.)
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace platform {

// The start of the names of vorn's own environment variables. Some carry
// its secrets (the access token, the key of the stored token, --json input,
// the container's passphrase); a child process sees none of them.
inline constexpr std::string_view kOwnEnvironmentPrefix = "VORN_";

// The process's environment ("NAME=value" entries, in order) without vorn's
// own entries.
std::vector<std::string> ChildEnvironment();

// The value of PATH; "" when unset.
std::string SearchPath();

// A path that names an existing entry which is not a directory and carries
// at least one execute bit (owner, group or others). Links are followed.
bool IsExecutableFile(const std::string& path);

// The first "<dir>/<name>" that IsExecutableFile accepts, over the entries of
// `search_path` (split at ":") in order. Only absolute entries count: an
// empty or relative entry would mean a folder relative to wherever vorn runs.
// `name` must be a bare name (no "/"); nothing when none is found.
std::optional<std::string> FindExecutable(std::string_view name, std::string_view search_path);

// Nothing when `dir` is a directory the process may enter (search
// permission); otherwise "chdir <dir>: <reason>".
tl::expected<void, std::string> CheckEnterable(const std::string& dir);

enum class Stream { Out, Err };

// The longest line a child's stream delivers, counting its line end: 1 MiB.
inline constexpr size_t kMaxChildLineBytes = size_t{1} << 20;

// Called with each line of the child's standard output or error, without its
// "\n" and one "\r" before it, on the calling thread (calls never overlap).
using LineSink = std::function<void(Stream stream, std::string_view line)>;

struct ChildSpec {
  std::string program;            // an absolute path; never searched for
  std::vector<std::string> args;  // without the program name
  std::string dir;                // the child's working directory
};

// How a child ended.
struct ChildEnd {
  bool exited = false;   // false: killed by a signal
  int status = 0;        // exit status, or the signal number
  bool core_dumped = false;
  bool stopped_by_caller = false;  // `stop` was requested and the child killed

  bool Success() const { return exited && status == 0; }
  // "exit status 3", "signal: killed" (with " (core dumped)" when it did).
  std::string Text() const;
};

// Why a child could not be started or waited for.
struct ChildError {
  enum class Step { OutPipe, ErrPipe, Start, Wait };
  Step step = Step::Start;
  std::string text;  // strerror's text
};

// Runs the child to its end: both streams are read to their end (lines that
// are longer than kMaxChildLineBytes end the delivery of their stream, whose
// rest is read and dropped, so the child never blocks), then the child is
// waited for. A requested `stop` kills the child. The environment is
// ChildEnvironment().
tl::expected<ChildEnd, ChildError> RunChild(const ChildSpec& spec, const LineSink& on_line, std::stop_token stop = {});

}  // namespace platform
