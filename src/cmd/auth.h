#pragma once
// The login and logout commands (vorn auth login|logout and the top-level
// vorn login|logout) and the flag helper they share with other commands.
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "cmd/command_util.h"
#include "cmd/context.h"
#include "config/config.h"

namespace cmd {

// The value of the command's text flag of that name; "" when the command has
// no such flag or it is not a text flag.
std::string ReadStringFlag(const cli::Command& c, std::string_view name);

// The language of the login and logout output: lang, else language, else zh.
std::string AuthOutputLang(const config::Config& cfg);

// The run bodies of both forms of each command.
RunResult RunAuthLogin(Context& ctx, cli::Command& c, const std::vector<std::string>& args);
RunResult RunAuthLogout(Context& ctx, cli::Command& c, const std::vector<std::string>& args);

// The effective --purge: the flag (when given on the command line) over the
// --json input's `purge`. Errors are CLI error 60101.
tl::expected<bool, codes::Error> ResolveLogoutParams(const cli::Command& c);

// Asks for the token: the prompt on standard error,
// then a hidden line from a terminal or a plain line from standard input;
// "" on any read failure.
std::string ReadPATInteractive();

}  // namespace cmd
