// "Did you mean this?" suggestions for mistyped command names.
#include <algorithm>
#include <cctype>

#include "cli/command.h"
#include "cli/internal.h"
#include "text/text_util.h"

namespace cli {
namespace {

// Edit distance (insertions, deletions, substitutions), on bytes.
size_t Levenshtein(std::string_view a, std::string_view b) {
  // One row of the distance table is enough: after round i, row[j] is the distance between the
  // first i bytes of a and the first j of b.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // Keeps the cell up and to the left, which the next assignment overwrites.
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

}  // namespace

std::string Suggestions(const Command& cmd, std::string_view typed) {
  std::string word = text::LowerASCII(typed);
  std::string out;
  for (const auto& c : cmd.Commands()) {
    if (!detail::Listed(*c)) continue;
    std::string name = text::LowerASCII(c->Name());
    // Two swapped letters cost 2, so "stauts" still finds "status". An empty word would be a
    // prefix of every name, hence the check.
    bool close = Levenshtein(word, name) <= 2 || (!word.empty() && name.starts_with(word));
    if (close) out += "\t" + c->Name() + "\n";
  }
  return out.empty() ? out : "\n\nDid you mean this?\n" + out;
}

}  // namespace cli
