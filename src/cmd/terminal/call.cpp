/*
 * Gathers what a container command needs from its context, passing the first error on to the
 * caller. RequireOpenTerminal hands over an identity lookup, while PrepareAssistantCall resolves
 * the identity itself before it creates a client.
 */
#include "cmd/terminal/call.h"

#include "cmd/command.h"
#include "codes/try.h"
#include "config/config.h"

namespace cmd {

tl::expected<void, codes::Error> RequireTerminalProject(const config::Config& cfg) {
  VORN_TRY(terminal::RequireProject(cfg));
  return {};
}

terminal::IdentityLookup IdentityOf(const Context& ctx) {
  // Captures the context by reference, so the lookup must not be called after the context is gone.
  return [&ctx] { return auth::ResolveTerminalIdentity(ctx.tokens.get(), *ctx.config); };
}

tl::expected<AssistantCall, codes::Error> PrepareAssistantCall(const Context& ctx) {
  const config::Config& cfg = *ctx.config;
  VORN_TRY_ASSIGN(auto who, auth::ResolveTerminalIdentity(ctx.tokens.get(), cfg));
  return AssistantCall{std::move(who), terminal::NewRuzivarClient(&cfg), cfg.CurrentZoneCode()};
}

tl::expected<std::unique_ptr<terminal::ExecdClient>, codes::Error> RequireOpenTerminal(const Context& ctx) {
  auto warn = [&ctx](const std::string& text) { ctx.Warn(text); };
  VORN_TRY_ASSIGN(auto execd, terminal::OpenSession(*ctx.config, IdentityOf(ctx), warn));
  return execd;
}

}  // namespace cmd
