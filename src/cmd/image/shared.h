#pragma once
// What the image commands share in the command tree: the common start of
// their bodies, the reading of their merged input and the help lines on
// output and input.
#include <string>

#include <tl/expected.hpp>

#include "cmd/command.h"

namespace cmd {

// The help lines on the output format and the --json input.
inline constexpr const char* kImageIOHelp =
    "Output format is selected by the global --output flag (table|json|ndjson).\n"
    "Input parameters may also be supplied via the global --json flag\n"
    "(inline JSON, @file, - for stdin, or VORN_JSON_PARAM env).";

// The three example lines of --json input (a file, Windows shells, Unix
// shells), each indented by two blanks and followed by its note in one
// column: "(cross-shell)", "(cmd/PowerShell)", "(bash/zsh)".
std::string ImageJSONExampleLines(const std::string& file, const std::string& windows, const std::string& unix_shell);

// An image URL for the examples.
inline constexpr const char* kImageURLExample = "registry.example.com/myimg";

// The common start of the image commands, after the schema request: the
// current project (99999 "http client not available" without a client;
// 41102 without a current project unless the --public flag is set; the
// --json input does not lift that check).
tl::expected<std::string, codes::Error> ImageProject(const Run& run);

// A merged value that is a boolean; false otherwise.
bool ImageInputBool(const jsonv::Object& merged, std::string_view key);

}  // namespace cmd
