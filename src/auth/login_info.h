#pragma once
// Who the signed-in user is: the platform's login information, how it fills
// the session part of the configuration, and the user's numeric id at the
// AI-assistant service.
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "jsonv/value.h"

namespace client {
class Client;
}
namespace config {
struct Config;
}
namespace terminal {
class RuzivarClient;
}

namespace auth {

struct LoginInfo {
  std::string Username;    // user.username, trimmed
  std::string UserHashID;  // user.id, trimmed
  std::vector<std::string> VisibleZones;  // visibleZones, as sent
  std::string DefaultZone;  // user.userExtra.preference.global.defaultZone, trimmed
  std::string DefaultLang;  // user.userExtra.preference.global.defaultLang, trimmed

  bool operator==(const LoginInfo&) const = default;
};

// The `data` of a getLoginInfo answer (null: every field empty). Member names
// match without regard to case; a member of another JSON type is an error.
tl::expected<LoginInfo, std::string> DecodeLoginInfo(const jsonv::Value& data);

// GET /api/user/auth/getLoginInfo (idempotent, module "auth"). An
// undecodable `data` gives 99999; the client's errors pass
// through unchanged.
tl::expected<LoginInfo, codes::CliError> FetchLoginInfo(client::Client& c);

// Writes user, language, visible regions and (when none is chosen) the
// default region into the record, in memory; true when anything changed.
bool ApplyLoginInfo(config::Config* cfg, const LoginInfo* info);

// "zh" for tags beginning with zh, "en" for en, else "" (after lower-casing
// and trimming).
std::string NormalizeLang(std::string_view s);

// The user's numeric assistant id, asked for by the user's hash id alone (no
// access token is sent). Empty without a request when there is no hash id.
// Errors: "ruzivar get_user_id for <hash id>: <cause>".
tl::expected<std::string, std::string> ResolveRuzivarUserIDFromLogin(const terminal::RuzivarClient& rc,
                                                                     const LoginInfo* info);
tl::expected<std::string, std::string> ResolveRuzivarUserIDFromLogin(const config::Config* cfg,
                                                                     const LoginInfo* info);

}  // namespace auth
