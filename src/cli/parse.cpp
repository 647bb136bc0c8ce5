// Finding the command named on the command line and parsing its flags.
#include "cli/command.h"
#include "cli/internal.h"
#include "codes/try.h"
#include "text/quote.h"

namespace cli::detail {
namespace {

bool TakesValue(const Flag* f) { return f && f->type != FlagType::Bool; }

// How many of the arguments after a flag argument `a` belong to it (0 or 1),
// judged by the flags visible on `cmd`.
size_t ValueArgsOf(const Command& cmd, std::string_view a) {
  if (a.starts_with("--")) {
    if (a.find('=') != std::string_view::npos) return 0;
    return TakesValue(cmd.LookupFlag(a.substr(2))) ? 1 : 0;
  }
  // A shorthand group: the first flag that takes a value ends it and takes
  // the rest of the group, or the next argument when nothing is left.
  for (size_t j = 1; j < a.size(); ++j) {
    if (a[j] == '=') return 0;
    const Flag* f = cmd.LookupShorthandFlag(a.substr(j, 1));
    if (!f) return 0;
    if (TakesValue(f)) return j + 1 == a.size() ? 1 : 0;
  }
  return 0;
}

bool IsFlagArg(std::string_view a) { return a.size() > 1 && a[0] == '-'; }

}  // namespace

Found FindCommand(Command& root, const std::vector<std::string>& args) {
  Found found;
  found.cmd = &root;
  bool walking = true;  // the first word that names no subcommand ends the walk
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      found.rest.insert(found.rest.end(), args.begin() + static_cast<long>(i), args.end());
      found.after_dashes = true;
      break;
    }
    if (IsFlagArg(a)) {
      found.rest.push_back(a);
      if (ValueArgsOf(*found.cmd, a) == 1) {
        if (i + 1 < args.size()) found.rest.push_back(args[++i]);
        else found.pending_value = true;
      }
      continue;
    }
    if (walking && !a.empty() && a != "-") {
      if (Command* child = found.cmd->FindChild(a)) {
        found.cmd = child;
        continue;
      }
    }
    walking = false;
    if (!a.empty() && a != "-") found.words.push_back(a);
    found.rest.push_back(a);
  }
  return found;
}

tl::expected<std::vector<std::string>, std::string> ParseFlags(Command& cmd, const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      positional.insert(positional.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
    if (!IsFlagArg(a)) {
      positional.push_back(a);
      continue;
    }
    if (a.starts_with("--")) {
      std::string_view body = std::string_view(a).substr(2);
      if (body.empty() || body[0] == '-' || body[0] == '=') return tl::unexpected("bad flag syntax: " + a);
      auto eq = body.find('=');
      std::string_view name = body.substr(0, eq);
      Flag* f = cmd.LookupFlag(name);
      if (!f) return tl::unexpected("unknown flag: --" + std::string(name));
      std::string value;
      if (eq != std::string_view::npos) value = std::string(body.substr(eq + 1));
      else if (f->type == FlagType::Bool) value = "true";
      else if (i + 1 < args.size()) value = args[++i];
      else return tl::unexpected("flag needs an argument: --" + f->name);
      VORN_TRY(SetFlag(cmd, *f, value));
      continue;
    }
    // One or more shorthands: -v, -vq, -ojson, -o=json, -o json.
    std::string_view group = std::string_view(a).substr(1);
    for (size_t j = 0; j < group.size(); ++j) {
      Flag* f = cmd.LookupShorthandFlag(group.substr(j, 1));
      if (!f) return tl::unexpected("unknown shorthand flag: " + text::Quote(group.substr(j, 1)) + " in " + a);
      std::string value;
      bool last = true;  // whether this flag ends the group
      if (j + 1 < group.size() && group[j + 1] == '=') value = std::string(group.substr(j + 2));
      else if (f->type == FlagType::Bool) value = "true", last = false;
      else if (j + 1 < group.size()) value = std::string(group.substr(j + 1));
      else if (i + 1 < args.size()) value = args[++i];
      else return tl::unexpected("flag needs an argument: -" + f->shorthand + " (--" + f->name + ")");
      VORN_TRY(SetFlag(cmd, *f, value));
      if (last) break;
    }
  }
  return positional;
}

}  // namespace cli::detail
