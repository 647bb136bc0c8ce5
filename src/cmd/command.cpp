#include "cmd/command.h"

#include <ostream>

#include "codes/try.h"
#include "schema/handle.h"

namespace cmd {
namespace {

// The first word of a use line.
std::string NameOf(const std::string& use) { return use.substr(0, use.find(' ')); }

// Answers --schema or --describe from the entry `key`: the document on the
// output stream (the run then ends as a success), or, for a key without an
// entry, its line on the error stream and the exit code of that refusal.
std::optional<cli::Result> AnswerSchemaRequest(const Context& ctx, const cli::Command& command,
                                               const std::string& key) {
  schema::Answer a = schema::HandleSchemaOrDescribe(BoolFlag(command, "schema"), BoolFlag(command, "describe"), key);
  switch (a.outcome) {
    case schema::Outcome::NotAsked:
      return std::nullopt;
    case schema::Outcome::Answered:
      ctx.out() << a.out;
      ctx.out().flush();
      return cli::Ok();
    case schema::Outcome::Unregistered:
      ctx.out().flush();
      ctx.err() << a.err;
      ctx.err().flush();
      return cli::Fail(a.err, ExitNow{schema::kUnregisteredExitCode});
  }
  return std::nullopt;
}

// A run that wrote its table (or its plain text) to an output that took
// none of it fails as the JSON forms do: nothing shown is no success.
RunResult TableWritten(const Context& ctx) {
  if (!ctx.out().flush()) return tl::unexpected(codes::Error::Plain("write table: write failed"));
  return {};
}

// The run function of every command: the schema request first, then the
// command's own run with its context.
cli::RunFunc Bind(RunFunc run, std::string key) {
  return [run = std::move(run), key = std::move(key)](cli::Command& command,
                                                      const std::vector<std::string>& args) -> cli::Result {
    Context* ctx = ContextOf(command);
    if (ctx == nullptr) return cli::Fail("internal error: " + command.CommandPath() + " ran without its context");
    if (auto answered = AnswerSchemaRequest(*ctx, command, key)) return *answered;
    RunResult result = run(Run{*ctx, command, args});
    if (result && ctx->format == Format::Table) result = TableWritten(*ctx);
    return ToCliResult(std::move(result));
  };
}

}  // namespace

std::unique_ptr<cli::Command> BuildCommand(const CommandDef& def, const std::string& path) {
  auto c = std::make_unique<cli::Command>();
  c->use = def.use;
  c->aliases = def.aliases;
  c->short_help = def.short_help;
  c->long_help = def.long_help;
  c->args = def.args;
  if (def.flags) def.flags(c->LocalFlags());
  if (def.runs_without_config) c->annotations[kRunsWithoutConfig] = "true";
  const std::string key = def.schema_key.empty() ? path : def.schema_key;
  if (def.schema) schema::Register(key, def.schema());
  c->run = Bind(def.run, key);
  return c;
}

void AttachGroup(cli::Command& root, const GroupDef& group) {
  auto g = std::make_unique<cli::Command>();
  g->use = group.use;
  g->short_help = group.short_help;
  g->long_help = group.long_help;
  for (const CommandDef& def : group.commands) g->AddCommand(BuildCommand(def, g->Name() + " " + NameOf(def.use)));
  root.AddCommand(std::move(g));
}

void AttachCommand(cli::Command& root, const CommandDef& def) { root.AddCommand(BuildCommand(def, NameOf(def.use))); }

bool BoolFlag(const cli::Command& command, std::string_view name) {
  const cli::Flag* f = command.LookupFlag(name);
  return f != nullptr && f->type == cli::FlagType::Bool && f->bool_value;
}

cli::Result ToCliResult(RunResult r) {
  if (r) return cli::Ok();
  codes::Error& e = r.error();
  if (codes::CliError* ce = e.cli()) {
    std::string message = ce->Error();  // before the error moves on
    return cli::Fail(std::move(message), std::move(*ce));
  }
  return cli::Fail(e.Text());
}

RunResult Emit(const Run& run, jsonv::Value payload, std::vector<output::Option> opts) {
  opts.insert(opts.begin(), {output::WithOutput(run.ctx.format), output::WithWriter(run.ctx.out())});
  return output::Emit(std::move(payload), opts);
}

RunResult Emit(const Run& run, tl::expected<output::Outcome, codes::Error> outcome) {
  VORN_TRY(outcome);
  return Emit(run, std::move(outcome->payload), std::move(outcome->options));
}

codes::Error Fail(int code, const std::string& error) { return codes::New(code, codes::ErrorDetail(error)); }

codes::Error FailWith(int code, std::initializer_list<std::pair<std::string, std::string>> details) {
  jsonv::Object d = jsonv::Object::Map();
  for (const auto& [k, v] : details) d.set(k, v);
  return codes::New(code, jsonv::Value(std::move(d)));
}

cli::ArgsCheck SchemaAwareExactArgs(int n) {
  cli::ArgsCheck exact = cli::ExactArgs(n);
  return [exact](const cli::Command& command, const std::vector<std::string>& args) -> std::optional<std::string> {
    if (command.GetBool("schema") || command.GetBool("describe")) return std::nullopt;
    return exact(command, args);
  };
}

}  // namespace cmd
