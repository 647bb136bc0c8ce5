// Execute: find the command, parse its flags, check, hook, run.
#include <ostream>

#include "cli/command.h"
#include "cli/internal.h"
#include "text/quote.h"

namespace cli {
namespace {

// Runs one command line against the tree in a fixed order: add the built-ins, reset state, find
// the command, parse flags, answer help, check arguments, call the hook, run. A stage that fails
// or prints help returns at once, so the later ones can rely on what came before. Parsed values
// live in the tree's own flags, so one tree cannot serve two runs at the same time.
void ResetTree(Command& c) {
  c.LocalFlags().Reset();
  c.PersistentFlags().Reset();
  ParserAccess::ChangedOrder(c).clear();
  for (const auto& child : c.Commands()) ResetTree(*child);
}

void AddHelpFlags(Command& c) {
  if (!c.LocalFlags().Lookup("help") && !c.PersistentFlags().Lookup("help")) {
    // The letter h is left to a flag that already uses it here or is inherited; help then has only
    // its long form.
    std::string shorthand = c.LookupShorthandFlag("h") ? "" : "h";
    c.LocalFlags().Bool("help", shorthand, false, "help for " + c.Name());
  }
  for (const auto& child : c.Commands()) AddHelpFlags(*child);
}

}  // namespace

namespace detail {

void AddBuiltins(Command& root) {
  if (!root.FindChild("help")) root.AddCommand(NewHelpCommand());
  if (!root.FindChild("completion")) root.AddCommand(NewCompletionCommand(root.Name()));
  if (!root.FindChild(kCompleteCommand)) root.AddCommand(NewCompleteCommand());
  // Comes last so that the commands just added get a help flag too. Repeated calls add nothing
  // new, as each step looks before it adds.
  AddHelpFlags(root);
}

bool Listed(const Command& c) { return !c.hidden; }

std::unique_ptr<Command> NewHelpCommand() {
  auto help = std::make_unique<Command>();
  help->use = "help [command]";
  help->short_help = "Help about any command";
  help->args = ArbitraryArgs();
  help->run = [](Command& cmd, const std::vector<std::string>& args) -> Result {
    Command* root = cmd.Root();
    Command* target = root;
    size_t used = 0;
    for (; used < args.size(); ++used) {
      Command* next = target->FindChild(args[used]);
      // For "help project nope" the walk stops with target at project, whose help is shown. For
      // "help nope" target is still the root, which is the unknown-topic case.
      if (!next) break;
      target = next;
    }
    // A word that names nothing directly under the root is no topic; deeper
    // down the nearest group's help is the best answer.
    if (target == root && used < args.size()) {
      cmd.Out() << "Unknown help topic " << text::Quote(args[used]) << "\n" << root->HelpText();
      return Ok();
    }
    cmd.Out() << target->HelpText();
    return Ok();
  };
  return help;
}

}  // namespace detail

ExecuteResult Execute(Command& root, const std::vector<std::string>& args, std::ostream& out) {
  detail::AddBuiltins(root);
  // Must precede ParseFlags: without it a second run would still see the first run's values, and a
  // repeatable flag would append to them.
  ResetTree(root);
  ParserAccess::SetOut(root, &out);

  detail::Found found = detail::FindCommand(root, args);
  Command& cmd = *found.cmd;
  ExecuteResult res{&cmd, Ok(), {}};

  // Directly under the root, a word that names no command is an error unless
  // the root checks its arguments itself.
  if (&cmd == &root && !root.args && !found.words.empty()) {
    const std::string& word = found.words.front();
    res.result = Fail("unknown command " + text::Quote(word) + " for " + text::Quote(root.CommandPath()) +
                      Suggestions(root, word));
    return res;
  }

  std::vector<std::string> positional;
  if (cmd.disable_flag_parsing) {
    positional = found.rest;
    res.args = positional;
  } else {
    auto parsed = detail::ParseFlags(cmd, found.rest);
    if (!parsed) {
      res.result = Fail(parsed.error());
      return res;
    }
    positional = std::move(*parsed);
    res.args = positional;
    const Flag* help = cmd.LookupFlag("help");
    // Tested before the argument check, so --help works even when required arguments are absent. A
    // command's own "help" flag of another type does not trigger it.
    if (help && help->type == FlagType::Bool && help->bool_value) {
      out << cmd.HelpText();
      return res;
    }
  }
  if (!cmd.Runnable()) {
    out << cmd.HelpText();
    return res;
  }
  if (cmd.args) {
    if (auto err = cmd.args(cmd, positional)) {
      res.result = Fail(*err);
      return res;
    }
  }
  if (!cmd.skip_pre_run) {
    // The hook receives the command that runs, not the ancestor that declares it. The break after
    // a success keeps hooks farther up from running as well.
    for (Command* c = &cmd; c; c = c->Parent()) {
      if (!c->persistent_pre_run) continue;
      if (auto r = c->persistent_pre_run(cmd, positional); !r) {
        res.result = std::move(r);
        return res;
      }
      break;
    }
  }
  res.result = cmd.run(cmd, positional);
  return res;
}

}  // namespace cli
