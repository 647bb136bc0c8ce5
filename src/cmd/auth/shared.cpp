/*
 * Small helpers for the auth commands: they read a text flag, choose the output language, and turn
 * a result object into a message line followed by a key/value table.
 */
#include "cmd/auth/shared.h"

#include <ostream>

#include "config/config.h"
#include "output/text_form.h"

namespace cmd {

std::string ReadStringFlag(const cli::Command& c, std::string_view name) {
  const cli::Flag* f = c.LookupFlag(name);
  if (f == nullptr || f->type != cli::FlagType::String) return "";
  return f->string_value;
}

std::string AuthOutputLang(const config::Config& cfg) {
  if (!cfg.Lang.empty()) return cfg.Lang;
  if (!cfg.Language.empty()) return cfg.Language;
  return "zh";
}

output::EmitResult RenderMessageTable(std::ostream& w, const jsonv::Value& data, const std::string& message,
                                      const std::function<output::KVPairs(const jsonv::Value&)>& rows_of) {
  // rows_of is called only for an object, so row builders can look up keys without checking the
  // type themselves.
  if (!data.is_object()) {
    w << output::DefaultText(data) << "\n";
    return {};
  }
  w << message << "\n";
  output::RenderKVTable(w, rows_of(data), 0);
  return {};
}

std::string JoinItems(const jsonv::Array& items) {
  std::string joined;
  for (const auto& item : items) {
    // The separator goes in front of an item once there is text before it, so "a" and "b" give "a,
    // b".
    if (!joined.empty()) joined += ", ";
    joined += output::DefaultText(item);
  }
  return joined;
}

}  // namespace cmd
