#include "cmd/history_recorder.h"

#include <cstdio>

#include "cmd/command_util.h"
#include "cmd/context.h"
#include "codes/cli_error.h"
#include "config/config.h"
#include "history/from_cli.h"
#include "output/envelope.h"

namespace cmd {
namespace {

// The history switch: from the configuration the pre-run hook loaded, else
// read from the file on its own, so that a user who turned the history off
// also keeps parser errors and help requests out of it.
bool HistoryEnabled(const cli::Command* ran) {
  if (ran != nullptr) {
    if (const Context* ctx = ContextOf(*ran); ctx != nullptr && ctx->config) return ctx->config->HistoryEnabled;
  }
  return history::ReadHistoryEnabled(config::ConfigPath());
}

}  // namespace

history::RunRecord DescribeRun(cli::Command* ran, cli::Command* executed, const std::vector<std::string>& args,
                               const cli::Result& result) {
  if (executed == nullptr) executed = ran;
  history::RunRecord run;
  if (executed == ran) {
    run = history::FromCommand(*executed, args);
  } else {
    // The words named a command other than the one that ran (an alias, or a
    // flag value taken as a word): its path, with the given flags it sees
    // (the global ones), and no arguments of its own.
    run.command_path = executed->CommandPath();
    if (ran != nullptr) {
      for (const auto& name : ran->ChangedFlagOrder()) {
        const cli::Flag* f = executed->LookupFlag(name);
        if (f != nullptr && f->changed) run.flags.push_back(history::FromCliFlag(*f));
      }
    }
  }
  if (!result) {
    run.failed = true;
    const cli::Error& e = result.error();
    if (const auto* ce = std::any_cast<codes::CliError>(&e.payload)) {
      run.exit_code = ce->ExitCode();
      run.error_text = ce->Error();
    } else {
      run.exit_code = 1;
      run.error_text = e.message;
    }
  }
  run.history_enabled = HistoryEnabled(ran);
  return run;
}

void RecordRun(cli::Command* ran, cli::Command* executed, const std::vector<std::string>& args,
               const cli::Result& result) {
  if (ran == nullptr && executed == nullptr) return;
  history::RunRecord run = DescribeRun(ran, executed, args, result);
  if (!history::ShouldRecord(run)) return;
  if (auto warning = history::RecordRun(config::HistoryDBPath(), run, output::NewRequestID())) {
    Warn(*warning);
  }
}

}  // namespace cmd
