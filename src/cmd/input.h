#pragma once
// The inputs of a run from its parsed flags: the --json text, flag values for
// the merge with the --json input, and the paging flags.
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "cli/command.h"
#include "codes/cli_error.h"
#include "codes/names.h"
#include "params/json_input.h"
#include "params/merge_error.h"

namespace cmd {

// The text of the --json flag visible on the command; "" when the command has
// no text flag of that name.
std::string JSONFlagText(const cli::Command& cmd);

// The value of a visible flag as a flag value: a text, a list of texts, an
// integer or a boolean; null when the command has no such flag.
jsonv::Value FlagValueOf(const cli::Command& cmd, std::string_view flag_name);

// When a flag goes into the flag value map.
enum class Put {
  Always,     // texts and lists: empty ones never replace the JSON input
  IfChanged,  // integers such as --page: only when given on the command line
  IfTrue,     // booleans set by the user to true
};

// Puts the flag's value into `values` under `key` (the flag name with "-"
// turned into "_" when key is empty) when `when` allows it and the command
// has the flag.
void PutFlag(params::FlagValues& values, const cli::Command& cmd, std::string_view flag_name, Put when = Put::Always,
             std::string_view key = {});

// MergeJSONInput of the command's --json text and `values`; a failure becomes
// MergeFailure(code, ..., wording).
tl::expected<jsonv::Object, codes::CliError> MergeInput(const cli::Command& cmd, const params::FlagValues& values,
                                                        int code = codes::kInvalidInput,
                                                        params::Wording wording = params::Wording::Chinese);

// --page (integer, default 1, "Page number") and --page-size (integer,
// default 20, "Page size (max 200)").
void PagingFlags(cli::FlagSet& f);

}  // namespace cmd
