/*
 * Decides which token and numeric user id a terminal session runs under, reading only the store
 * and the record, without a network call. A usable token is required first; the id then comes from
 * the record or, if that is blank, from the token, and is normalized whatever its source. A
 * missing login and a missing id end in different error codes.
 */
#include "auth/terminal_identity.h"

#include "auth/jwt.h"
#include "codes/names.h"
#include "config/config.h"
#include "config/token_store.h"
#include "text/quote.h"
#include "text/text_util.h"
#include "text/untrusted.h"

namespace auth {
namespace {

// Returns the unexpected wrapper itself, so both id failures can be returned directly with their
// reason and hint.
tl::unexpected<codes::CliError> UserIDError(std::string error, std::string hint) {
  jsonv::Object d = jsonv::Object::Map();
  d.set("error", std::move(error));
  d.set("hint", std::move(hint));
  return tl::unexpected(codes::New(codes::kTerminalUserIDMissing, jsonv::Value(std::move(d))));
}

}  // namespace

tl::expected<TerminalIdentity, codes::CliError> ResolveTerminalIdentity(config::TokenStore* store,
                                                                        const config::Config& cfg) {
  if (store == nullptr) {
    return tl::unexpected(codes::New(codes::kTerminalNotLoggedIn, codes::ErrorDetail("token store unavailable")));
  }
  auto bundle = store->GetTokenBundle();
  // A token made up only of white space counts as not logged in.
  if (!bundle || text::TrimSpace(bundle->AccessToken).empty()) {
    return tl::unexpected(codes::New(codes::kTerminalNotLoggedIn, codes::ErrorDetail("not logged in")));
  }
  std::string candidate(text::TrimSpace(cfg.UserID));
  if (candidate.empty()) {
    // A token that is no JWT simply carries no id.
    if (auto from_token = ExtractRuzivarUserID(bundle->AccessToken)) candidate = text::TrimSpace(*from_token);
  }
  if (candidate.empty()) {
    return UserIDError("ruzivar user_id unresolved (numeric id required, e.g. 10304)",
                       "vorn config set user_id <numeric_id>  (JWT sub user_* is not valid for Ruzivar)");
  }
  // A configured id that fails here is an error; the id in the token is not tried instead.
  std::string id = NormalizeRuzivarUserID(candidate);
  if (id.empty()) {
    return UserIDError(
        "invalid ruzivar user_id " + text::Quote(text::CapQuoted(candidate)) + " (expected numeric platform id)",
                       "vorn config set user_id <numeric_id>");
  }
  return TerminalIdentity{bundle->AccessToken, std::move(id)};
}

}  // namespace auth
