/*
 * Splits typed comma lists into identifiers and tests whether a text is shaped like a workflow ID.
 */
#include "wdl/identifiers.h"

#include "params/accessors.h"
#include "text/text_util.h"

namespace wdl {

std::vector<std::string> SplitCommaIdentifiers(std::string_view raw) {
  return text::SplitCommaValues({std::string(raw)});
}

std::vector<std::string> WdlRmIdentifiersFromMerged(const jsonv::Object& m, const std::string& key) {
  std::vector<std::string> out;
  for (const auto& item : params::StringSliceFromMerged(m, {key})) {
    // A list element may itself hold commas: "a,b" and "c" give a, b, c.
    for (auto& piece : SplitCommaIdentifiers(item)) out.push_back(std::move(piece));
  }
  return out;
}

bool LooksLikeWorkflowID(std::string_view s) {
  // Tests shape alone: a name of 24 hexadecimal digits passes too.
  if (s.size() != 24) return false;
  for (char c : s) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

}  // namespace wdl
