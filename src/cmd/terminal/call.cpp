#include "cmd/terminal/call.h"

#include "cmd/command.h"
#include "config/config.h"

namespace cmd {

tl::expected<void, codes::Error> RequireTerminalProject(const config::Config& cfg) {
  if (auto p = terminal::RequireProject(cfg); !p) return tl::unexpected(codes::Error(std::move(p.error())));
  return {};
}

terminal::IdentityLookup IdentityOf(const Context& ctx) {
  return [&ctx] { return auth::ResolveTerminalIdentity(ctx.tokens.get(), *ctx.config); };
}

tl::expected<AssistantCall, codes::Error> PrepareAssistantCall(const Context& ctx) {
  const config::Config& cfg = *ctx.config;
  auto who = auth::ResolveTerminalIdentity(ctx.tokens.get(), cfg);
  if (!who) return tl::unexpected(codes::Error(std::move(who.error())));
  return AssistantCall{std::move(*who), terminal::NewRuzivarClient(&cfg), cfg.CurrentZoneCode()};
}

tl::expected<std::unique_ptr<terminal::ExecdClient>, codes::Error> RequireOpenTerminal(const Context& ctx) {
  auto warn = [&ctx](const std::string& text) { ctx.Warn(text); };
  auto execd = terminal::OpenSession(*ctx.config, IdentityOf(ctx), warn);
  if (!execd) return tl::unexpected(codes::Error(std::move(execd.error())));
  return std::move(*execd);
}

}  // namespace cmd
