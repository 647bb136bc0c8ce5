#pragma once
// The session objects of one run, made by the root pre-run hook and handed
// to the command that runs (and only to it).
#include <memory>

#include "cli/command.h"
#include "codes/cli_error.h"

namespace config {
struct Config;
class TokenStore;
}  // namespace config

namespace client {
class Client;
}

namespace cmd {

struct Context {
  std::shared_ptr<config::Config> config;
  std::shared_ptr<config::TokenStore> tokens;  // over *config
  std::shared_ptr<client::Client> client;      // reads *config and tokens
  bool debug = false;
};

// The context of the command that runs; nullptr when the pre-run hook did
// not run for it.
Context* ContextOf(const cli::Command& cmd);

// The session objects over a loaded configuration (the pre-run hook's work;
// tests use it to build a context of their own).
std::shared_ptr<Context> NewContext(std::shared_ptr<config::Config> cfg, bool debug);

// The login check: a stored, non-empty, unexpired access token; otherwise the
// CLI error `code` (the calling command's not-logged-in code).
tl::expected<void, codes::Error> RequireAuth(const Context* ctx, int code);

}  // namespace cmd
