#include "cmd/history_recorder.h"

#include <cstdio>
#include <string_view>

#include "codes/cli_error.h"
#include "config/config.h"
#include "history/sanitize.h"
#include "output/envelope.h"

namespace cmd {
namespace {

history::FlagValue FromCliFlag(const cli::Flag& f) {
  history::FlagValue v;
  v.name = f.name;
  switch (f.type) {
    case cli::FlagType::Bool: v.kind = history::FlagKind::Bool; break;
    case cli::FlagType::Int: v.kind = history::FlagKind::Int; break;
    case cli::FlagType::StringArray: v.kind = history::FlagKind::StringArray; break;
    case cli::FlagType::String: v.kind = history::FlagKind::String; break;
  }
  v.bool_value = f.bool_value;
  v.int_value = f.int_value;
  v.string_value = f.string_value;
  v.array_value = f.array_value;
  return v;
}

// The given flags of `ran`, in the order they were given, as `seen_from`
// sees them (its own and inherited flags of those names).
std::vector<history::FlagValue> GivenFlags(const cli::Command& ran, const cli::Command& seen_from) {
  std::vector<history::FlagValue> flags;
  for (const auto& name : ran.ChangedFlagOrder()) {
    const cli::Flag* f = seen_from.LookupFlag(name);
    if (f != nullptr && f->changed) flags.push_back(FromCliFlag(*f));
  }
  return flags;
}

// The history switch: from the configuration the pre-run hook loaded, else
// read from the file on its own, so that a user who turned the history off
// also keeps parser errors and help requests out of it.
bool HistoryEnabled(const cli::Command* ran) {
  if (ran != nullptr) {
    if (const Context* ctx = ContextOf(*ran); ctx != nullptr && ctx->config_loaded) return ctx->config->HistoryEnabled;
  }
  return history::ReadHistoryEnabled(config::ConfigPath());
}

// The parser's refusal of a word that names no command begins so.
constexpr std::string_view kUnknownCommand = "unknown command \"";

// Whether the words of the command line ended on no command: a group given
// words it has no subcommand for, or a command without arguments refusing
// one as an unknown command.
bool WordsUnresolved(const cli::Command& ran, const std::vector<std::string>& args) {
  if (args.empty()) return false;
  if (!ran.Runnable()) return true;
  if (!ran.args) return false;
  const auto refused = ran.args(ran, args);
  return refused && refused->starts_with(kUnknownCommand);
}

// That refusal quotes the word, which may be a secret typed where a command
// name was due ("vorn vpat_..."): the history keeps "****" in its place.
std::string MaskUnknownWord(const std::string& text) {
  if (!text.starts_with(kUnknownCommand)) return text;
  size_t end = kUnknownCommand.size();
  while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
  if (end >= text.size()) return text;
  return std::string(kUnknownCommand) + std::string(history::kMask) + text.substr(end);
}

}  // namespace

history::RunRecord DescribeRun(cli::Command* ran, cli::Command* executed, const std::vector<std::string>& args,
                               const cli::Result& result) {
  if (executed == nullptr) executed = ran;
  history::RunRecord run;
  run.command_path = executed->CommandPath();
  if (executed == ran) {
    run.flags = GivenFlags(*ran, *ran);
    run.args = args;
    run.resolved = !WordsUnresolved(*executed, args);
  } else if (ran != nullptr) {
    // The words named a command other than the one that ran (an alias, or a
    // flag value taken as a word): its path, with the given flags it sees
    // (the global ones), and no arguments of its own.
    run.flags = GivenFlags(*ran, *executed);
  }
  if (!result) {
    run.failed = true;
    const cli::Error& e = result.error();
    if (const auto* ce = std::any_cast<codes::CliError>(&e.payload)) {
      run.exit_code = ce->ExitCode();
      run.error_text = ce->Error();
    } else {
      run.exit_code = 1;
      run.error_text = MaskUnknownWord(e.message);
    }
  }
  run.history_enabled = HistoryEnabled(ran);
  return run;
}

void RecordRun(const Streams& io, cli::Command* ran, cli::Command* executed, const std::vector<std::string>& args,
               const cli::Result& result) {
  if (ran == nullptr && executed == nullptr) return;
  history::RunRecord run = DescribeRun(ran, executed, args, result);
  if (!history::ShouldRecord(run)) return;
  if (auto warning = history::RecordRun(config::HistoryDBPath(), run, output::NewRequestID())) {
    io.Warn(*warning);
  }
}

}  // namespace cmd
