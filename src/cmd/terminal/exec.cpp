// vorn terminal exec: runs a shell command in the online container and prints
// what it wrote. The remote command's own exit status plays no part: its
// error messages are part of the output, and vorn ends with 0.
#include <algorithm>
#include <chrono>
#include <cstdint>

#include "cmd/commands.h"
#include "cmd/terminal/files.h"
#include "cmd/terminal/call.h"
#include "codes/names.h"
#include "codes/try.h"
#include "config/config.h"
#include "terminal/container_text.h"
#include "text/text_util.h"

namespace cmd {
namespace {

constexpr const char* kLong =
    "Execute a shell command inside the online container.\n\n"
    "Examples:\n"
    "  vorn terminal exec --command \"ls /work\"\n"
    "  vorn terminal exec pwd";

// The longest time-out in seconds that a duration in nanoseconds holds.
constexpr int64_t kMaxTimeoutSeconds = INT64_MAX / 1000000000;

std::vector<FlagDef> Defs() {
  return {{.name = "command",
           .shorthand = "c",
           .help = "[optional] Shell command (alternative to positional args)",
           .description = "Shell command"},
          {.name = "cwd",
           .help = "[optional] Working directory inside the container (default: /work/{current_user}, else /work)",
           .description = "Working directory (defaults to /work/{current_user}, otherwise /work)"},
          {.name = "timeout",
           .kind = FlagKind::Int,
           .help = "[optional] Command timeout in seconds",
           .int_default = 120,
           .description = "Timeout in seconds",
           .schema_default = jsonv::Value(120)}};
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  return {.command = "terminal exec",
          .description = "Execute a shell command in the online container",
          .parameters = Parameters(Defs())};
}

std::string DefaultWorkdir(const config::Config& cfg) {
  const std::string user = terminal::ContainerLinuxUsername(cfg.CurrentUser);
  return user.empty() ? "/work" : "/work/" + user;
}

RunResult Exec(const Run& run) {
  VORN_TRY_ASSIGN(auto execd, RequireOpenTerminal(run.ctx));

  std::string command = run.command.GetString("command");
  if (command.empty()) {
    for (const std::string& a : run.args) command += (command.empty() ? "" : " ") + a;
  }
  command = std::string(text::TrimSpace(command));
  if (command.empty()) return tl::unexpected(Fail(codes::kTerminalExecFailed, "command is required"));
  std::string cwd = run.command.GetString("cwd");
  if (cwd.empty()) cwd = DefaultWorkdir(*run.ctx.config);
  // Zero or less asks for the default time-out.
  const int64_t seconds = std::clamp<int64_t>(run.command.GetInt("timeout"), 0, kMaxTimeoutSeconds);

  // The output may be large (up to 64 MiB): it is moved along, never copied.
  auto out = execd->RunCommand(command, cwd, std::chrono::seconds(seconds));
  if (!out) {
    jsonv::Object details = jsonv::Object::Map();
    details.set("error", std::move(out.error().message));
    details.set("stdout", std::move(out.error().output));
    return tl::unexpected(codes::New(codes::kTerminalExecFailed, jsonv::Value(std::move(details))));
  }
  if (run.ctx.format == Format::Table) {
    PrintRaw(run.ctx, *out);
    return {};
  }
  jsonv::Object data = jsonv::Object::Map();
  data.set("stdout", std::move(*out));
  data.set("cwd", cwd);
  data.set("command", command);
  return Emit(run, jsonv::Value(std::move(data)), {output::WithExitCode(0)});
}

}  // namespace

CommandDef TerminalExec() {
  return {.use = "exec [command...]",
          .short_help = "Execute a shell command inside the online container",
          .long_help = kLong,
          .args = cli::ArbitraryArgs(),
          .flags = Flags,
          .schema = Spec,
          .run = Exec};
}

}  // namespace cmd
