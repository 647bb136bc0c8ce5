/*
 * Turns a command's parsed flags into JSON values and merges them with the text of its --json
 * flag. A command first calls PutFlag for its flags, which applies the Put condition and converts
 * through FlagValueOf, and then hands the filled map to MergeInput. No state is kept between
 * calls, and a flag the command lacks yields an empty text, a null or no entry instead of an
 * error.
 */
#include "cmd/input.h"

#include "cmd/flag_def.h"

namespace cmd {

std::string JSONFlagText(const cli::Command& cmd) {
  const cli::Flag* f = cmd.LookupFlag("json");
  if (f == nullptr || f->type != cli::FlagType::String) return "";
  return f->string_value;
}

jsonv::Value FlagValueOf(const cli::Command& cmd, std::string_view flag_name) {
  const cli::Flag* f = cmd.LookupFlag(flag_name);
  if (f == nullptr) return {};
  switch (f->type) {
    case cli::FlagType::Bool: return jsonv::Value(f->bool_value);
    case cli::FlagType::Int: return jsonv::Value(static_cast<long long>(f->int_value));
    case cli::FlagType::String: return jsonv::Value(f->string_value);
    case cli::FlagType::StringArray: return params::TextList(f->array_value);
  }
  return {};
}

void PutFlag(params::FlagValues& values, const cli::Command& cmd, std::string_view flag_name, Put when,
             std::string_view key) {
  const cli::Flag* f = cmd.LookupFlag(flag_name);
  if (f == nullptr) return;
  if (when == Put::IfChanged && !f->changed) return;
  // The type is tested as well, so a flag that is not boolean is never stored in this mode.
  if (when == Put::IfTrue && !(f->type == cli::FlagType::Bool && f->bool_value)) return;
  std::string k(key.empty() ? flag_name : key);
  // Only a derived key is rewritten, "page-size" becoming "page_size"; an explicit key is stored
  // exactly as given.
  if (key.empty()) {
    for (char& c : k) {
      if (c == '-') c = '_';
    }
  }
  values.set(std::move(k), FlagValueOf(cmd, flag_name));
}

tl::expected<jsonv::Object, codes::CliError> MergeInput(const cli::Command& cmd, const params::FlagValues& values,
                                                        int code, params::Wording wording) {
  auto merged = params::MergeJSONInput(JSONFlagText(cmd), values);
  if (!merged) return tl::make_unexpected(params::MergeFailure(code, merged.error(), wording));
  return std::move(*merged);
}

void PagingFlags(cli::FlagSet& f) { AddFlags(f, WithPagingDefs({})); }

}  // namespace cmd
