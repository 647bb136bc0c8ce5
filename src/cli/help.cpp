// The generated help text.
#include <algorithm>
#include <cctype>

#include "cli/command.h"
#include "cli/internal.h"
#include "text/trim.h"

namespace cli {
namespace {

// Generates help from the command tree, so the text follows whatever commands and flags are
// registered. HelpText puts the description in front of UsageText, which adds its sections in
// order and leaves out the empty ones. Hidden commands and flags are dropped, and the rest are
// sorted by name. FlagUsages lays out both flag sections, each with a column width of its own.
std::string TypeName(FlagType t) {
  switch (t) {
    case FlagType::Bool: return "";
    case FlagType::String: return "string";
    case FlagType::Int: return "int";
    case FlagType::StringArray: return "stringArray";
  }
  return "";
}

// One aligned line per flag: "  -o, --output string   usage (default ...)".
std::string FlagUsages(const Command& cmd, const std::vector<Flag*>& flags) {
  // Two passes are needed: the padding of the first row depends on the widest left part, known
  // only after all rows are built.
  std::vector<std::pair<std::string, std::string>> rows;
  size_t width = 0;
  for (const Flag* f : flags) {
    // An inherited flag whose shorthand a nearer flag took is shown without it.
    bool own_short = !f->shorthand.empty() && cmd.LookupShorthandFlag(f->shorthand) == f;
    std::string left = own_short ? "  -" + f->shorthand + ", --" + f->name : "      --" + f->name;
    if (auto t = TypeName(f->type); !t.empty()) left += " " + t;
    std::string right = f->usage;
    if (!f->default_text.empty()) right += " (default " + f->default_text + ")";
    width = std::max(width, left.size());
    rows.emplace_back(std::move(left), std::move(right));
  }
  std::string out;
  for (auto& [left, right] : rows) {
    // If the widest left part is "  -o, --output string" (21 characters), then "  -h, --help" (12)
    // gets 12 spaces, and both usage texts start after 24 characters.
    std::string line = left + std::string(width - left.size() + 3, ' ') + right;
    // Continuation lines of a long usage text line up under its first line.
    for (size_t p = 0; (p = line.find('\n', p)) != std::string::npos; p += width + 4)
      line.insert(p + 1, std::string(width + 3, ' '));
    out += line + "\n";
  }
  return out;
}

}  // namespace

std::string Command::UseLine() const {
  std::string line = parent_ ? parent_->CommandPath() + " " + use : use;
  // Only flags declared on this command count; inherited ones alone do not add the "[flags]" mark.
  bool has_flags = std::any_of(local_.All().begin(), local_.All().end(), [](auto& f) { return !f->hidden; }) ||
                   std::any_of(persistent_.All().begin(), persistent_.All().end(), [](auto& f) { return !f->hidden; });
  // A use text that already places "[flags]" itself does not get a second one.
  if (has_flags && line.find("[flags]") == std::string::npos) line += " [flags]";
  return line;
}

std::string Command::HelpText() const {
  std::string about(text::Trim(long_help.empty() ? short_help : long_help, text::Blanks::ASCII));
  return (about.empty() ? std::string() : about + "\n\n") + UsageText();
}

std::string Command::UsageText() const {
  std::string out;
  std::vector<const Command*> subs;
  for (const auto& c : children_)
    if (detail::Listed(*c)) subs.push_back(c.get());
  std::sort(subs.begin(), subs.end(), [](auto* a, auto* b) { return a->Name() < b->Name(); });

  out += "Usage:\n";
  if (Runnable()) out += "  " + UseLine() + "\n";
  if (!subs.empty()) out += "  " + CommandPath() + " [command]\n";
  // With neither a run function nor listed subcommands, both lines above are skipped; this one
  // keeps the section from being empty.
  if (!Runnable() && subs.empty()) out += "  " + UseLine() + "\n";

  if (!aliases.empty()) {
    out += "\nAliases:\n  " + Name();
    for (const auto& a : aliases) out += ", " + a;
    out += "\n";
  }
  if (!subs.empty()) {
    // The column is at least 11 wide and one space follows it, so "ls" is padded with 10 spaces. A
    // longer name widens the column for all rows.
    size_t width = 11;
    for (const Command* c : subs) width = std::max(width, c->Name().size());
    out += "\nAvailable Commands:\n";
    for (const Command* c : subs) {
      std::string name = c->Name();
      out += "  " + name + std::string(width - name.size() + 1, ' ') + c->short_help + "\n";
    }
  }

  std::vector<Flag*> own, inherited;
  for (Flag* f : VisibleFlags()) {
    if (f->hidden) continue;
    // Comparing pointers, not just names, ties the flag to this command's own sets; whatever is
    // left came from an ancestor and goes under "Global Flags".
    bool mine = local_.Lookup(f->name) == f || persistent_.Lookup(f->name) == f;
    (mine ? own : inherited).push_back(f);
  }
  auto by_name = [](const Flag* a, const Flag* b) { return a->name < b->name; };
  std::sort(own.begin(), own.end(), by_name);
  std::sort(inherited.begin(), inherited.end(), by_name);
  if (!own.empty()) out += "\nFlags:\n" + FlagUsages(*this, own);
  if (!inherited.empty()) out += "\nGlobal Flags:\n" + FlagUsages(*this, inherited);
  if (!subs.empty())
    out += "\nUse \"" + CommandPath() + " [command] --help\" for more information about a command.\n";
  return out;
}

}  // namespace cli
