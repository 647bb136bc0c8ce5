#pragma once
// The logout: the session ended at the platform and forgotten locally.
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "auth/pat_signin.h"
#include "codes/cli_error.h"

namespace client {
class Client;
}
namespace config {
struct Config;
class TokenStore;
}  // namespace config

namespace auth {

// What a logout did.
struct LoggedOut {
  bool logged_in = false;            // there was a session to end
  std::string user;                  // whose it was ("" without one)
  std::vector<std::string> cleared;  // the session fields cleared: current_user, current_region, current_project
};

// With a readable token, ends the session at the platform (a failure is
// only a warning) and clears the stored token and every session field of the
// record (user, region, project, user id, token, expiry, login time).
// Without one, a stored token that can no longer be read (its key is gone)
// is still a secret at rest and is dropped. `purge` also clears the username
// and the available regions. A changed record is saved (failing: 90003
// {"error": "save config: ..."}, and nothing more is done). Then the
// temporary copies a save cut short may have left (the token in them) are
// removed, changed or not, and with `purge` the history database. Files that
// cannot be removed are warnings.
tl::expected<LoggedOut, codes::CliError> Logout(config::Config& cfg, config::TokenStore& tokens,
                                                client::Client& platform, bool purge, const WarnFunc& warn);

}  // namespace auth
