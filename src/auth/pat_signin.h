#pragma once
// The sign-in with a personal access token: the steps between a token in
// hand and a session in the configuration record.
#include <functional>
#include <string>

#include <tl/expected.hpp>

#include "codes/cli_error.h"

namespace client {
class Client;
}
namespace config {
struct Config;
class TokenStore;
}  // namespace config

namespace auth {

// What a sign-in leaves besides the session in the record.
struct SignIn {
  // The name of the project chosen as the current one ("" when none).
  std::string project_name;
};

// Told each step that fails without failing the sign-in (the assistant user
// id, the default project), when it fails.
using WarnFunc = std::function<void(const std::string& text)>;

// Stores the token, checks it with the platform, stores its expiry, reads
// the login information into the record, resolves the assistant user id,
// chooses the user's most recent project (and its region) and sets the login
// time. The record is changed in memory only; the caller saves it. Errors,
// each clearing the stored token where one was stored: 99999 when the token
// cannot be stored (with hints on storing it in plain text), the login
// call's or login information's failure (NormalizePatLoginError), 60003 for
// a token the platform says has expired, 60008 when the user has no region.
tl::expected<SignIn, codes::Error> SignInWithPAT(config::Config& cfg, config::TokenStore& tokens,
                                                 client::Client& platform, const std::string& pat,
                                                 const WarnFunc& warn);

}  // namespace auth
