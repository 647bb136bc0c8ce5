#pragma once
// The --json parameter input: where its text comes from, how it is decoded
// and how the command's flag values are laid over it.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "jsonv/value.h"

namespace params {

// The environment variable read when --json is empty.
inline constexpr const char* kJSONParamEnv = "VORN_JSON_PARAM";

// Where the JSON text may come from besides the flag itself. The process's
// own standard input and environment by default; tests put their own.
struct InputSources {
  // All of standard input (at most 16 MiB), or the description of the
  // read failure.
  std::function<tl::expected<std::string, std::string>()> read_stdin;
  // The value of VORN_JSON_PARAM; nullopt when it is not set.
  std::function<std::optional<std::string>()> json_env;
};
InputSources ProcessSources();

// The JSON text of a --json flag value, first match wins:
//   ""         the value of VORN_JSON_PARAM, unchanged (empty when unset);
//   "-"        all of standard input, trimmed;    failure: "read stdin: ..."
//   "@path"    the whole file at path, trimmed;   failure: "read file <path>: ..."
//   otherwise  the flag's text itself, unchanged (inline JSON).
// The file must be a regular file (a link to one is followed); standard
// input and the file may each hold at most 16 MiB, more is a failure.
tl::expected<std::string, std::string> ResolveJSONSource(std::string_view json_flag, const InputSources& src);
tl::expected<std::string, std::string> ResolveJSONSource(std::string_view json_flag);

// The fourteen hyphenated keys accepted in --json input, each with the
// snake_case key commands read.
const std::array<std::pair<std::string_view, std::string_view>, 14>& JSONKeyAliases();

// For each alias whose snake_case key is not in the map while its hyphenated
// key is, copies that value to the snake_case key (the hyphenated one stays).
void NormalizeJSONKeyAliases(jsonv::Object& m);

// A flag value map: key (the snake_case input name) to the flag's value, a
// text, a list of texts (an array of strings), an integer or a boolean.
// Null stands for "absent".
using FlagValues = jsonv::Object;

// A list of texts as a flag value.
jsonv::Value TextList(const std::vector<std::string>& items);

// The merged parameter map (a map object) of the --json input and the flag
// values:
// 1. the JSON text from ResolveJSONSource; when not empty it must decode as
//    one JSON object ("null" counts as an empty one), else the error is
//    "invalid JSON input: <reason>";
// 2. each flag value replaces the JSON member of its key unless it is null,
//    the empty text, an empty list or the integer 0 (false does replace);
// 3. NormalizeJSONKeyAliases.
// Errors are plain messages; the command turns them into its CLI error.
tl::expected<jsonv::Object, std::string> MergeJSONInput(std::string_view json_flag, const FlagValues& flag_values,
                                                        const InputSources& src);
tl::expected<jsonv::Object, std::string> MergeJSONInput(std::string_view json_flag, const FlagValues& flag_values);

}  // namespace params
