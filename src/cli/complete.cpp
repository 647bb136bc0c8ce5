// The completion command and the hidden helper the shell scripts call.
#include <algorithm>
#include <ostream>

#include "cli/command.h"
#include "cli/internal.h"

namespace cli::detail {
namespace {

// Works out what could come next on a half-typed command line, and builds the commands that print
// the shell scripts. Complete uses the finished words to find the command in play, then offers the
// flags or subcommands that start with the partial last word. The hidden command prints those
// candidates one per line, each a word with an optional tab and description. Candidates are
// gathered in name order, and matching is by case-sensitive prefix.
std::string Candidate(const std::string& word, const std::string& description) {
  // Only the first line of the help is kept, because a newline ends a candidate in the output.
  // Without a newline find gives npos and substr keeps the whole text.
  std::string desc = description.substr(0, description.find('\n'));
  return desc.empty() ? word : word + "\t" + desc;
}

void AddSubcommands(const Command& cmd, std::string_view partial, std::vector<std::string>& out) {
  std::vector<const Command*> subs;
  for (const auto& c : cmd.Commands()) subs.push_back(c.get());
  std::sort(subs.begin(), subs.end(), [](auto* a, auto* b) { return a->Name() < b->Name(); });
  for (const Command* c : subs) {
    if (!Listed(*c)) continue;
    if (c->Name().starts_with(partial)) {
      out.push_back(Candidate(c->Name(), c->short_help));
      // A name that matches hides its aliases: for a command "remove" with alias "rm", the partial
      // "r" offers just "remove", while "rm" offers the alias.
      continue;
    }
    if (partial.empty()) continue;
    for (const auto& alias : c->aliases)
      if (alias.starts_with(partial)) out.push_back(Candidate(alias, c->short_help));
  }
}

void AddFlags(const Command& cmd, std::string_view partial, std::vector<std::string>& out) {
  bool long_only = partial.starts_with("--");
  std::vector<Flag*> flags = cmd.VisibleFlags();
  std::sort(flags.begin(), flags.end(), [](auto* a, auto* b) { return a->name < b->name; });
  for (const Flag* f : flags) {
    if (f->hidden) continue;
    std::string name = "--" + f->name;
    if (name.starts_with(partial)) out.push_back(Candidate(name, f->usage));
    // Shorthands are offered for "-" but not for "--". The lookup must lead back to this very
    // flag, since a nearer one may have taken the letter.
    if (!long_only && !f->shorthand.empty() && cmd.LookupShorthandFlag(f->shorthand) == f) {
      std::string s = "-" + f->shorthand;
      if (s.starts_with(partial) && s != partial) out.push_back(Candidate(s, f->usage));
    }
  }
}

std::unique_ptr<Command> ScriptCommand(std::string shell, std::string (*script)(const Command&),
                                       std::string how, const std::string& program) {
  // The search resumes after the inserted name, so a program name that itself contains the
  // placeholder cannot keep the loop going forever.
  for (size_t p = 0; (p = how.find("PROGRAM", p)) != std::string::npos; p += program.size())
    how.replace(p, 7, program);
  auto c = std::make_unique<Command>();
  c->use = shell;
  c->short_help = "Generate the autocompletion script for " + shell;
  c->long_help = "Generate the autocompletion script for " + shell + ".\n\n" + how;
  c->args = NoArgs();
  c->run = [script](Command& cmd, const std::vector<std::string>&) -> Result {
    // The root is looked up at run time, because this command is not yet attached to the tree when
    // it is built.
    cmd.Out() << script(*cmd.Root());
    return Ok();
  };
  return c;
}

}  // namespace

std::vector<std::string> Complete(Command& root, const std::vector<std::string>& args) {
  std::vector<std::string> out;
  std::string partial = args.empty() ? "" : args.back();
  // An empty list takes no step back from end(), which would leave the vector's range.
  std::vector<std::string> before(args.begin(), args.end() - (args.empty() ? 0 : 1));
  Found found = FindCommand(root, before);
  // A flag's value or a word after "--": nothing to offer, the shell falls
  // back to file names.
  if (found.pending_value || found.after_dashes) return out;
  Command& cmd = *found.cmd;
  if (partial.starts_with("-")) {
    // Once an "=" is typed, as in "--output=js", the rest is a flag's value, for which there are
    // no candidates.
    if (partial.find('=') == std::string::npos) AddFlags(cmd, partial, out);
    return out;
  }
  if (&cmd == root.FindChild("help") && cmd.Parent() == &root) {
    // "help <command path>" completes command names.
    Command* target = &root;
    for (const auto& w : found.words) {
      target = target->FindChild(w);
      // One unknown word in the path ends the attempt with no candidates, as there is no command
      // whose children could be listed.
      if (!target) return out;
    }
    AddSubcommands(*target, partial, out);
    return out;
  }
  // A leftover word is already a positional argument, so a subcommand name can no longer follow.
  if (found.words.empty()) AddSubcommands(cmd, partial, out);
  return out;
}

std::unique_ptr<Command> NewCompleteCommand() {
  auto c = std::make_unique<Command>();
  c->use = std::string(kCompleteCommand) + " [words...] <partial>";
  c->short_help = "List completions for a partial command line (used by the completion scripts)";
  c->hidden = true;
  // The words to complete may include flags such as --help; they have to reach Complete as plain
  // text instead of acting on this command.
  c->disable_flag_parsing = true;
  c->skip_pre_run = true;
  c->run = [](Command& cmd, const std::vector<std::string>& args) -> Result {
    for (const auto& line : Complete(*cmd.Root(), args)) cmd.Out() << line << "\n";
    return Ok();
  };
  return c;
}

std::unique_ptr<Command> NewCompletionCommand(const std::string& program) {
  auto c = std::make_unique<Command>();
  // There is no run function here, so Execute answers a bare "completion" with the help that lists
  // the shells.
  c->use = "completion";
  c->short_help = "Generate the autocompletion script for the specified shell";
  c->long_help =
      "Generate the autocompletion script for the specified shell.\n"
      "See each sub-command's help for details on how to use the generated script.";
  c->AddCommand(ScriptCommand("bash", BashCompletion,
                              "Load it in the current shell with:\n\n  source <(PROGRAM completion bash)\n\n"
                              "or save it as /etc/bash_completion.d/PROGRAM (needs bash-completion).",
                              program));
  c->AddCommand(ScriptCommand("zsh", ZshCompletion,
                              "Save it as _PROGRAM in a directory of $fpath, or load it in the current\n"
                              "shell (after compinit) with:\n\n  source <(PROGRAM completion zsh)",
                              program));
  c->AddCommand(ScriptCommand("fish", FishCompletion,
                              "Load it in the current shell with:\n\n  PROGRAM completion fish | source\n\n"
                              "or save it as ~/.config/fish/completions/PROGRAM.fish.",
                              program));
  c->AddCommand(ScriptCommand("powershell", PowerShellCompletion,
                              "Load it in the current shell with:\n\n"
                              "  PROGRAM completion powershell | Out-String | Invoke-Expression",
                              program));
  return c;
}

}  // namespace cli::detail
