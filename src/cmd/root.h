#pragma once
// The root command, the road of one command line to its exit code, and the
// two rules the error output shares with the commands and the history.
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cmd/command.h"
#include "cmd/context.h"

namespace config {
struct Config;
}

namespace cmd {

inline constexpr const char* kVersion = "1.0.0";

// The root command with its global flags (no pre-run hook: Main adds it).
std::unique_ptr<cli::Command> NewRootCommand();

// The whole command tree: the root and the group list (groups.cpp).
std::unique_ptr<cli::Command> BuildRoot();

// Runs one command line (the arguments after the program name) with the
// given streams and returns the process exit code: help and parsing, the
// pre-run hook, the command, the history record, the error output.
int Main(const std::vector<std::string>& args, const Streams& io = {});

// Main over the process arguments and standard streams; ends the process
// with its exit code.
[[noreturn]] void Execute(int argc, char** argv);

// Runs one declared command in-process over a context the caller made (a
// test's string streams and configuration); `args` are the words after the
// command's name. The output format is resolved into the context as the
// pre-run hook does; nothing is recorded. A parser error or an early end
// (ExitNow) comes back as a plain error with the parser's text.
RunResult Invoke(const CommandDef& def, Context& ctx, const std::vector<std::string>& args);

// The format named by `--output` visible on the command, else by the
// configuration's default_output, else the table.
Format ResolveOutputFormat(const cli::Command* cmd, const config::Config* cfg);

// The command a run was meant for, by the words of the command line (flags
// skipped, aliases not followed); the root when nothing matches. The history
// recorder and the error output both take the command from here.
cli::Command* FindExecutedCommand(cli::Command& root, const std::vector<std::string>& args);

}  // namespace cmd
