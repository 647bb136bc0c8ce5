#include "cmd/root.h"

#include <cstdlib>
#include <iostream>

#include "cmd/command.h"
#include "cmd/error_hints.h"
#include "cmd/history_recorder.h"
#include "codes/cli_error.h"
#include "codes/names.h"
#include "config/config.h"
#include "output/emit.h"
#include "output/width.h"

namespace cmd {

namespace {

// What one Main call shares between its pre-run hook and its error output.
struct RunState {
  Streams io;
  // The configuration the pre-run hook loaded; read for the error language
  // and the output format.
  std::shared_ptr<config::Config> last_loaded_config;
};

cli::Result PreRun(RunState& state, cli::Command& command) {
  if (BoolFlag(command, "version")) {
    *state.io.out << "V" << kVersion << "\n";
    state.io.out->flush();
    return cli::Fail("", ExitNow{0});
  }
  auto loaded = config::Load();
  const bool without = !loaded && command.annotations.contains(kRunsWithoutConfig);
  if (!loaded && !without) {
    jsonv::Object details;
    details.set("error", loaded.error());
    return ToCliResult(tl::unexpected(codes::Error(codes::New(codes::kSystemError, jsonv::Value(std::move(details))))));
  }
  auto cfg = std::make_shared<config::Config>(without ? config::Config{} : std::move(*loaded));
  auto ctx = NewContext(cfg, BoolFlag(command, "debug"), state.io);
  ctx->config_loaded = !without;
  ctx->format = ResolveOutputFormat(&command, without ? nullptr : cfg.get());
  command.context = ctx;
  if (!without) state.last_loaded_config = cfg;
  return cli::Ok();
}

// The error lines carry the server's message and details: each is cleaned
// into safe text that keeps its line feeds and tabs (a message may list
// choices one a line).
void WriteErrorLines(std::ostream& err, const codes::CliError& e, const std::string& lang) {
  err << "Error: " << text::SanitizeText(e.LocalizedError(lang), text::Keep::Lines) << "\n";
  err << "business_code: " << e.CliCode() << "\n";
  std::string hint = e.Hint(lang);
  if (!hint.empty()) err << "hint: " << text::SanitizeText(hint, text::Keep::Lines) << "\n";
  err.flush();
}

// The details become the payload: moved there, not copied, as they may be
// large (the output a container command collected before it failed).
void EmitErrorEnvelope(std::ostream& out, codes::CliError e, Format format, const std::string& lang) {
  std::vector<output::Option> opts = {
      output::WithOutput(format),
      output::WithLang(lang),
      output::WithExitCode(e.ExitCode()),
      output::WithMessage(e.Msg(lang)),
      output::WithErrorInfo(output::BuildErrorInfo(e, lang)),
      output::WithWriter(out),
  };
  if (e.data.is_null()) {
    (void)output::EmitNoPayload(opts);
  } else {
    (void)output::Emit(std::move(e.data), opts);
  }
  out.flush();
}

}  // namespace

std::unique_ptr<cli::Command> NewRootCommand() {
  auto root = std::make_unique<cli::Command>();
  root->use = "vorn";
  root->short_help = "VORN Cloud CLI";
  root->long_help = "VORN Cloud CLI -- command-line interface for VORN Cloud platform.";
  root->run = [](cli::Command& self, const std::vector<std::string>&) -> cli::Result {
    self.Out() << self.HelpText();
    return cli::Ok();
  };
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

Format ResolveOutputFormat(const cli::Command* command, const config::Config* cfg) {
  if (command != nullptr) {
    const cli::Flag* out = command->LookupFlag("output");
    if (out != nullptr && out->type == cli::FlagType::String && !out->string_value.empty()) {
      return ParseFormat(out->string_value);
    }
  }
  if (cfg != nullptr && !cfg->DefaultOutput.empty()) return ParseFormat(cfg->DefaultOutput);
  return Format::Table;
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

int Main(const std::vector<std::string>& args, const Streams& io) {
  RunState state{io, nullptr};
  auto root = BuildRoot();
  root->persistent_pre_run = [&state](cli::Command& command, const std::vector<std::string>&) {
    return PreRun(state, command);
  };
  cli::ExecuteResult res = cli::Execute(*root, args, *io.out);
  io.out->flush();
  if (!res.result) {
    if (const auto* exit = std::any_cast<ExitNow>(&res.result.error().payload)) return exit->code;
  }

  cli::Command* executed = FindExecutedCommand(*root, args);
  RecordRun(io, res.command, executed, res.args, res.result);

  if (res.result) return 0;
  cli::Error& e = res.result.error();
  if (auto* failed = std::any_cast<codes::CliError>(&e.payload)) {
    const config::Config* cfg = state.last_loaded_config.get();
    // Moved, not copied: the details may be large.
    codes::CliError err = std::move(*failed);
    // "Not logged in" with a token on file that cannot be opened: say so.
    if (cfg != nullptr) ExplainSealedToken(err, *cfg);
    // Without libcurl no platform call could be made: say which package
    // brings it, whatever the command made of the failure.
    ExplainMissingCurl(err);
    std::string lang = (cfg != nullptr && cfg->Lang == "zh") ? "zh" : "en";
    const Format format = ResolveOutputFormat(executed, cfg);
    const int exit_code = err.ExitCode();
    if (Enveloped(format)) {
      EmitErrorEnvelope(*io.out, std::move(err), format, lang);
    } else {
      WriteErrorLines(*io.err, err, lang);
    }
    return exit_code;
  }
  // Parser errors span lines (suggestions); a configuration error may quote the file.
  *io.err << "Error: " << text::SanitizeText(e.message, text::Keep::Lines) << "\n";
  io.err->flush();
  return 1;
}

RunResult Invoke(const CommandDef& def, Context& ctx, const std::vector<std::string>& args) {
  auto root = NewRootCommand();
  AttachCommand(*root, def);
  root->persistent_pre_run = [&ctx](cli::Command& command, const std::vector<std::string>&) {
    ctx.format = ResolveOutputFormat(&command, ctx.config.get());
    command.context = std::shared_ptr<Context>(&ctx, [](Context*) {});
    return cli::Ok();
  };
  std::vector<std::string> line = {root->Commands().front()->Name()};
  line.insert(line.end(), args.begin(), args.end());
  cli::ExecuteResult res = cli::Execute(*root, line, ctx.out());
  if (res.result) return {};
  const cli::Error& e = res.result.error();
  if (const auto* err = std::any_cast<codes::CliError>(&e.payload)) return tl::unexpected(codes::Error(*err));
  return tl::unexpected(codes::Error::Plain(e.message));
}

void Execute(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::exit(Main(args, Streams{}));
}

}  // namespace cmd
