/*
 * Builds what a run works with and answers the questions commands ask of it. NewContext lays a
 * token store and a platform client over one configuration record, so that all three look at the
 * same state. The access token flows from the store to the client through StoreTokenSource, and a
 * rotated token flows back the same way. RequireAuth, CurrentProject and CatalogueProject turn a
 * missing login, project or client into coded errors.
 */
#include "cmd/context.h"

#include <unistd.h>

#include <chrono>
#include <iostream>

#include "client/client.h"
#include "codes/names.h"
#include "config/config.h"
#include "config/regions.h"
#include "config/token_store.h"
#include "output/width.h"
#include "platform/console.h"

namespace cmd {

bool Enveloped(Format f) { return f == Format::Json || f == Format::Ndjson; }

namespace {

// Hands the client the stored access token and keeps a token the platform
// rotated (in memory; a command that saves the configuration makes it last).
class StoreTokenSource : public client::TokenSource {
 public:
  explicit StoreTokenSource(std::shared_ptr<config::TokenStore> store) : store_(std::move(store)) {}

  std::string AccessToken() override {
    // Read from the store at each call, so a token replaced by OnRotated is used from the next
    // call on. Without a bundle the client gets an empty string.
    auto bundle = store_->GetTokenBundle();
    return bundle ? bundle->AccessToken : std::string();
  }

  void OnRotated(const std::string& token, const std::string& expires_at) override {
    config::TokenBundle next;
    // Starts from the stored bundle so that its other fields survive the rotation; only the token
    // and its expiry are replaced.
    if (auto current = store_->GetTokenBundle()) next = *current;
    next.AccessToken = token;
    next.ExpiresAt = expires_at;
    (void)store_->SetTokenBundle(next);
  }

 private:
  std::shared_ptr<config::TokenStore> store_;
};

}  // namespace

Streams::Streams()
    : in(&std::cin), out(&std::cout), err(&std::cerr), out_is_terminal(platform::IsTerminal(STDOUT_FILENO)) {}

void Streams::Warn(const std::string& text) const {
  // Flushed first so that the warning appears after the output written so far when both streams
  // share a terminal.
  out->flush();
  *err << "warning: " << text::SanitizeText(text, text::Keep::Line) << "\n";
  err->flush();
}

std::string Streams::Shown(std::string_view text) const {
  return out_is_terminal ? text::SanitizeText(text, text::Keep::Lines) : std::string(text);
}

Context* ContextOf(const cli::Command& command) {
  // The pointer form of any_cast gives null for an empty or differently typed context instead of
  // throwing. The returned pointer is borrowed from the command.
  if (const auto* p = std::any_cast<std::shared_ptr<Context>>(&command.context)) return p->get();
  return nullptr;
}

std::shared_ptr<Context> NewContext(std::shared_ptr<config::Config> cfg, bool debug, Streams io) {
  auto ctx = std::make_shared<Context>();
  ctx->config = std::move(cfg);
  ctx->debug = debug;
  ctx->io = io;
  // Uses ctx->config because cfg was moved from above. The store works on a raw pointer, so the
  // record has to outlive it.
  ctx->tokens = config::NewConfigTokenStore(ctx->config.get());
  client::Settings settings;
  settings.base_url = ctx->config->BaseURL;
  settings.debug = debug;
  settings.debug_stream = io.err;
  config::Config* record = ctx->config.get();
  // A function rather than a fixed value: project, region and language are read from the record at
  // each call, so changes made during the run are seen. base_url, by contrast, is taken once
  // above. The captured pointer does not own the record.
  settings.session = [record]() {
    client::Session s;
    s.client_app = record->ClientApp;
    s.lang = record->Lang;
    s.current_project = record->CurrentProject;
    s.zone_code = config::ResolveZoneCode(record->CurrentRegion, config::RegionLanguage(record->Language, record->Lang));
    return s;
  };
  ctx->client = std::make_shared<client::Client>(std::move(settings), std::make_shared<StoreTokenSource>(ctx->tokens));
  return ctx;
}

tl::expected<void, codes::Error> RequireAuth(const Context& ctx, int code) {
  if (!ctx.tokens) return tl::unexpected(codes::Error(codes::New(code, codes::ErrorDetail("token store not available"))));
  auto bundle = ctx.tokens->GetTokenBundle();
  // A missing bundle, an empty token and an expired one give the same error, so callers cannot
  // tell them apart.
  if (!bundle || bundle->AccessToken.empty() || bundle->IsExpired(std::chrono::system_clock::now())) {
    return tl::unexpected(codes::Error(codes::New(code, codes::ErrorDetail("not logged in or token expired"))));
  }
  return {};
}

tl::expected<std::string, codes::Error> CurrentProject(const Context& ctx) {
  if (ctx.config->CurrentProject.empty()) return tl::unexpected(codes::Error(codes::New(codes::kNoProjectSelected)));
  return ctx.config->CurrentProject;
}

tl::expected<std::string, codes::Error> CatalogueProject(const Context& ctx) {
  // The client is checked first, so a context lacking both client and project reports the client.
  if (!ctx.client) {
    return tl::unexpected(codes::Error(codes::New(codes::kSystemError, codes::ErrorDetail("http client not available"))));
  }
  return CurrentProject(ctx);
}

}  // namespace cmd
