#pragma once
// The object-storage tool `ossutil` on the user's machine, run on a command
// line the platform wrote. The line is checked before anything starts: first
// against the tool's fixed list of subcommands and flags, then for being a
// copy from storage into the folder the tool runs in (nothing that deletes,
// uploads, loads another configuration or writes outside that folder). The
// tool is found once, when the runner is made, before any folder could hold
// a planted copy of it.
//
//   transfer::Ossutil tool(cfg->Tools["ossutil"]);       // "" searches PATH
//   if (!tool.Available()) ...
//   auto ran = tool.Run(line, target_dir, [&](std::string_view l) { err << "  " << l << "\n"; }, stop);
//
// Every refusal is the data module's fallback error (10099) with an English
// `error` detail; an interrupted run is 99999.
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "codes/cli_error.h"

namespace transfer {

// The data module's fallback error (10099) with one `error` detail and the
// `extra` details beside it.
codes::CliError DataRefusal(const std::string& error, std::vector<std::pair<std::string, std::string>> extra = {});

// The words an ossutil command line may hold as its subcommand or as a flag
// name (one list serves both; exact, case-sensitive).
bool OssutilWordAllowed(std::string_view word);

// The list check of a split command line: at least two words; the first is
// `expected_binary` or "ossutil"; the second is an allowed word; every later
// word that begins with "-" has an allowed name (the part before "="). Other
// words are not looked at here.
tl::expected<void, codes::CliError> ValidateCommand(const std::vector<std::string>& words,
                                                    const std::string& expected_binary);

// The download check of a line that passed ValidateCommand: the subcommand
// is cp; no -c/--config-file; no later local word (one not beginning
// "oss://") and no flag value after "=" that is absolute or climbs out with a
// ".." segment; no storage word after a local word (which would upload).
tl::expected<void, codes::CliError> CheckCopyIntoTarget(const std::vector<std::string>& words);

// Receives one output line of the tool (standard output or error).
using ToolLineSink = std::function<void(std::string_view line)>;

// What the tool-command download holds: a runner it can test and run.
class OssutilRunner {
 public:
  virtual ~OssutilRunner() = default;
  // Whether the tool can be started. Cheap; starts nothing.
  virtual bool Available() const = 0;
  // Checks `command_line` and runs it in `dir`, handing each output line to
  // `on_line` (calls never overlap). Succeeds when the tool ends with status 0.
  virtual tl::expected<void, codes::CliError> Run(const std::string& command_line, const std::string& dir,
                                                  const ToolLineSink& on_line, std::stop_token stop) = 0;
};

// Where the tool is looked for: the search path and the folder a relative
// configured path is taken from.
struct ToolLookup {
  std::string search_path;
  std::string cwd;
  // PATH and the working directory of the process.
  static ToolLookup FromProcess();
};

class Ossutil : public OssutilRunner {
 public:
  // `configured` is tools.ossutil as the user set it: empty (search PATH for
  // "ossutil"), a bare name (searched on PATH) or a path (a relative one is
  // taken from lookup.cwd).
  explicit Ossutil(std::string configured, const ToolLookup& lookup = ToolLookup::FromProcess());

  bool Available() const override;
  tl::expected<void, codes::CliError> Run(const std::string& command_line, const std::string& dir,
                                          const ToolLineSink& on_line, std::stop_token stop) override;

  // The program that is started: an absolute path; empty when none was found.
  const std::string& program() const { return program_; }

 private:
  std::string configured_;
  std::string program_;
  // What the line's first word must be (besides "ossutil"): the configured
  // text, or the path the search found.
  std::string expected_binary_;
};

}  // namespace transfer
