#pragma once
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"

namespace config {
struct Config;
}

namespace cmd {

inline constexpr const char* kVersion = "1.0.0";

// Annotation of a command that still runs when the configuration file cannot
// be read (it rewrites the file and needs nothing of the old record); its
// body then gets no context.
inline constexpr const char* kRunsWithoutConfig = "vorn/runs-without-config";

// The root command with its global flags and the pre-run hook.
std::unique_ptr<cli::Command> NewRootCommand();

// Runs one command line and ends the process with its exit code.
[[noreturn]] void Execute(int argc, char** argv);

// `--output` visible on the command, else the configuration's
// default_output, else "table"; returned unchanged.
std::string ResolveOutputFormat(const cli::Command* cmd, const config::Config* cfg);

// The command a run was meant for, by the words of the command line (flags
// skipped, aliases not followed); the root when nothing matches.
cli::Command* FindExecutedCommand(cli::Command& root, const std::vector<std::string>& args);

}  // namespace cmd
