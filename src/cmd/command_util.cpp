/*
 * Joins command bodies to the parser and to the process's standard streams. Bind wraps a body so
 * that it receives its context, and ToCliResult turns what the body returns into the parser's
 * result. A body is expected to call HandleSchemaOrDescribe itself before its real work and to
 * stop when that returns true.
 */
#include "cmd/command_util.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "cmd/root.h"
#include "output/width.h"
#include "schema/handle.h"

namespace cmd {

cli::Result ToCliResult(RunResult r) {
  if (r) return cli::Ok();
  codes::Error& e = r.error();
  if (const codes::CliError* ce = e.cli()) return cli::Fail(ce->Error(), *ce);
  return cli::Fail(e.Text());
}

// The body is moved into the closure, which outlives this call. A command without a context fails
// here and its body does not run.
cli::RunFunc Bind(Body body) {
  return [body = std::move(body)](cli::Command& command, const std::vector<std::string>& args) -> cli::Result {
    Context* ctx = ContextOf(command);
    if (ctx == nullptr) return ToCliResult(tl::unexpected(Fail(99999, "config not loaded")));
    return ToCliResult(body(*ctx, command, args));
  };
}

bool HandleSchemaOrDescribe(const cli::Command& command) {
  return HandleSchemaOrDescribe(command, schema::CommandPathKey(command.CommandPath()));
}

bool HandleSchemaOrDescribe(const cli::Command& command, std::string_view key) {
  schema::Answer a = schema::HandleSchemaOrDescribe(command.GetBool("schema"), command.GetBool("describe"), key);
  switch (a.outcome) {
    case schema::Outcome::NotAsked:
      return false;
    case schema::Outcome::Answered:
      std::cout << a.out;
      std::cout.flush();
      return true;
    case schema::Outcome::Unregistered:
      // Standard output is flushed first so that its earlier text comes before the error line.
      // std::exit then ends the process without returning to the body.
      std::cout.flush();
      std::fputs(a.err.c_str(), stderr);
      std::exit(schema::kUnregisteredExitCode);
  }
  return false;
}

std::string OutputFormat(const cli::Command& command, const Context& ctx) {
  return ResolveOutputFormat(&command, ctx.config.get());
}

void Warn(const std::string& text) {
  std::cout.flush();
  std::fprintf(stderr, "warning: %s\n", output::SanitizeText(text, output::Keep::Line).c_str());
}

codes::Error Fail(int code, const std::string& error) { return codes::New(code, codes::ErrorDetail(error)); }

cli::ArgsCheck SchemaAwareExactArgs(int n) {
  cli::ArgsCheck exact = cli::ExactArgs(n);
  return [exact](const cli::Command& command, const std::vector<std::string>& args) -> std::optional<std::string> {
    // Skipping the count lets a schema request omit the arguments, so the body must answer it
    // before it indexes args.
    if (command.GetBool("schema") || command.GetBool("describe")) return std::nullopt;
    return exact(command, args);
  };
}

}  // namespace cmd
