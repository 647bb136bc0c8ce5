#include "cmd/root.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "cmd/command_util.h"
#include "cmd/context.h"
#include "cmd/history_recorder.h"
#include "cmd/registry.h"
#include "codes/cli_error.h"
#include "config/config.h"
#include "output/emit.h"
#include "output/width.h"

namespace cmd {

namespace {

// The configuration the pre-run hook loaded; read by Execute for the error
// language and the output format.
std::shared_ptr<config::Config> last_loaded_config;

cli::Result PreRun(cli::Command& command, const std::vector<std::string>&) {
  const cli::Flag* version = command.LookupFlag("version");
  if (version != nullptr && version->type == cli::FlagType::Bool && version->bool_value) {
    std::printf("V%s\n", kVersion);
    std::fflush(stdout);
    std::exit(0);
  }
  auto loaded = config::Load();
  if (!loaded && command.annotations.contains(kRunsWithoutConfig)) {
    command.context.reset();
    return cli::Ok();
  }
  if (!loaded) {
    jsonv::Object details;
    details.set("error", loaded.error());
    return ToCliResult(tl::unexpected(codes::Error(codes::New(99999, jsonv::Value(std::move(details))))));
  }
  const cli::Flag* debug = command.LookupFlag("debug");
  bool debug_on = debug != nullptr && debug->type == cli::FlagType::Bool && debug->bool_value;
  auto ctx = NewContext(std::make_shared<config::Config>(std::move(*loaded)), debug_on);
  command.context = ctx;
  last_loaded_config = ctx->config;
  return cli::Ok();
}

// The error lines carry the server's message and details: each is cleaned
// into one safe line.
void WriteErrorLines(const codes::CliError& err, const std::string& lang) {
  std::fprintf(stderr, "Error: %s\n", output::SanitizeText(err.LocalizedError(lang), output::Keep::Line).c_str());
  std::fprintf(stderr, "business_code: %d\n", err.CliCode());
  std::string hint = err.Hint(lang);
  if (!hint.empty()) std::fprintf(stderr, "hint: %s\n", output::SanitizeText(hint, output::Keep::Line).c_str());
}

void EmitErrorEnvelope(const codes::CliError& err, const std::string& format, const std::string& lang) {
  std::vector<output::Option> opts = {
      output::WithOutput(format), output::WithLang(lang), output::WithExitCode(err.ExitCode()),
      output::WithMessage(err.Msg(lang)), output::WithError(err),
  };
  if (err.data.is_null()) {
    (void)output::EmitNoPayload(opts);
  } else {
    (void)output::Emit(err.data, opts);
  }
  std::cout.flush();
}

}  // namespace

std::unique_ptr<cli::Command> NewRootCommand() {
  auto root = std::make_unique<cli::Command>();
  root->use = "vorn";
  root->short_help = "VORN Cloud CLI";
  root->long_help = "VORN Cloud CLI -- command-line interface for VORN Cloud platform.";
  root->run = [](cli::Command& self, const std::vector<std::string>&) -> cli::Result {
    std::cout << self.HelpText();
    return cli::Ok();
  };
  root->persistent_pre_run = PreRun;
  cli::FlagSet& f = root->PersistentFlags();
  f.Bool("debug", "", false, "Enable debug logging to stderr");
  f.String("output", "", "", "Output format: json|ndjson|table (default: table)");
  f.String("json", "", "", "JSON input parameter (supports inline JSON, @file, - for stdin, or VORN_JSON_PARAM env)");
  f.Bool("schema", "", false, "Output JSON schema for the command");
  f.Bool("describe", "", false, "Output parameter description for the command");
  f.Bool("quiet", "", false, "Suppress non-essential output");
  f.Bool("no-history", "", false, "Do not record this command in history");
  f.Bool("version", "v", false, "Print version information");
  return root;
}

std::string ResolveOutputFormat(const cli::Command* command, const config::Config* cfg) {
  if (command != nullptr) {
    const cli::Flag* out = command->LookupFlag("output");
    if (out != nullptr && out->type == cli::FlagType::String && !out->string_value.empty()) {
      return out->string_value;
    }
  }
  if (cfg != nullptr && !cfg->DefaultOutput.empty()) return cfg->DefaultOutput;
  return "table";
}

cli::Command* FindExecutedCommand(cli::Command& root, const std::vector<std::string>& args) {
  cli::Command* current = &root;
  for (const std::string& word : args) {
    if (!word.empty() && word[0] == '-') continue;
    cli::Command* next = nullptr;
    for (const auto& child : current->Commands()) {
      if (child->Name() == word) {
        next = child.get();
        break;
      }
    }
    if (next == nullptr) break;
    current = next;
  }
  return current;
}

void Execute(int argc, char** argv) {
  auto root = BuildRoot();
  std::vector<std::string> args(argv + 1, argv + argc);
  cli::ExecuteResult res = cli::Execute(*root, args, std::cout);
  std::cout.flush();

  cli::Command* executed = FindExecutedCommand(*root, args);
  RecordRun(res.command, executed, res.args, res.result);

  if (res.result) std::exit(0);
  const cli::Error& e = res.result.error();
  if (const auto* err = std::any_cast<codes::CliError>(&e.payload)) {
    const config::Config* cfg = last_loaded_config.get();
    std::string lang = (cfg != nullptr && cfg->Lang == "zh") ? "zh" : "en";
    std::string format = ResolveOutputFormat(executed, cfg);
    if (format == "json" || format == "ndjson") {
      EmitErrorEnvelope(*err, format, lang);
    } else {
      WriteErrorLines(*err, lang);
    }
    std::exit(err->ExitCode());
  }
  // Parser errors span lines (suggestions); a configuration error may quote the file.
  std::fprintf(stderr, "Error: %s\n", output::SanitizeText(e.message, output::Keep::Lines).c_str());
  std::exit(1);
}

}  // namespace cmd
