#pragma once
// Who the user is to the assistant service for the online-container commands:
// the login's access token and the numeric assistant user id (the configured
// user_id, else the one the access token's claims carry).
#include <string>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "terminal/identity.h"

namespace config {
struct Config;
class TokenStore;
}  // namespace config

namespace auth {

using TerminalIdentity = terminal::Identity;

// Fails with 83002 without a store or an access token, and with 83011 when
// no id can be found or the one found is not numeric. The token's expiry is
// not looked at (the login check comes first).
tl::expected<TerminalIdentity, codes::CliError> ResolveTerminalIdentity(config::TokenStore* store,
                                                                        const config::Config& cfg);

}  // namespace auth
