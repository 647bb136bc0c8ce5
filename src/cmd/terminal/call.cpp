#include "cmd/terminal/call.h"

#include "cmd/command.h"
#include "codes/names.h"
#include "config/config.h"
#include "terminal/session.h"
#include "text/text_util.h"

namespace cmd {

tl::expected<void, codes::Error> RequireTerminalProject(const config::Config& cfg) {
  if (text::TrimSpace(cfg.CurrentProject).empty()) {
    return tl::unexpected(Fail(codes::kTerminalNoProject, "current_project is empty"));
  }
  return {};
}

tl::expected<AssistantCall, codes::Error> PrepareAssistantCall(const Context& ctx) {
  const config::Config& cfg = *ctx.config;
  auto who = auth::ResolveTerminalIdentity(ctx.tokens.get(), cfg);
  if (!who) return tl::unexpected(codes::Error(std::move(who.error())));
  return AssistantCall{std::move(*who), terminal::NewRuzivarClient(&cfg), cfg.CurrentZoneCode()};
}

tl::expected<std::unique_ptr<terminal::ExecdClient>, codes::Error> RequireOpenTerminal(const Context& ctx) {
  auto identity = [&ctx] { return auth::ResolveTerminalIdentity(ctx.tokens.get(), *ctx.config); };
  auto warn = [&ctx](const std::string& text) { ctx.Warn(text); };
  auto execd = terminal::OpenSession(*ctx.config, identity, warn);
  if (!execd) return tl::unexpected(codes::Error(std::move(execd.error())));
  return std::move(*execd);
}

}  // namespace cmd
