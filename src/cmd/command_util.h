#pragma once
// Small pieces every command file uses: running a body with the session
// context, answering --schema/--describe, choosing the output format.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "cli/command.h"
#include "cmd/context.h"
#include "codes/cli_error.h"

namespace cmd {

using RunResult = tl::expected<void, codes::Error>;

// The parser's form of a command's outcome (a CLI error travels as payload).
cli::Result ToCliResult(RunResult r);

// A run function that hands the command body its context.
using Body = std::function<RunResult(Context& ctx, cli::Command& cmd, const std::vector<std::string>& args)>;
cli::RunFunc Bind(Body body);

// Answers --schema/--describe for the command; true when the body must stop
// (the document was printed). A request for a command without a registered
// entry prints its line on standard error and ends the process with 2.
bool HandleSchemaOrDescribe(const cli::Command& command);
// The same from the entry `key`, for commands reachable under two paths.
bool HandleSchemaOrDescribe(const cli::Command& command, std::string_view key);

// The output format of a command body.
std::string OutputFormat(const cli::Command& command, const Context& ctx);

// One "warning: <text>" line on standard error, after what standard output
// holds so far.
void Warn(const std::string& text);

// A CLI error with one "error" detail.
codes::Error Fail(int code, const std::string& error);

// An argument check that passes under --schema or --describe and otherwise
// requires exactly n arguments.
cli::ArgsCheck SchemaAwareExactArgs(int n);

}  // namespace cmd
