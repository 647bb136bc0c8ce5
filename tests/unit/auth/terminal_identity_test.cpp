/*
 * Checks how an access token and a numeric user id are brought together for a terminal session.
 * OneTokenStore stands in for the real token store, and the configuration supplies an optional
 * user id that takes precedence over the token's claims. Failures are compared by code, error text
 * and hint, because missing logins and unusable ids need different advice.
 */
#include <gtest/gtest.h>

#include <optional>

#include "auth/terminal_identity.h"
#include "config/config.h"
#include "config/token_store.h"

namespace {

// A store holding one access token, or none.
class OneTokenStore : public config::TokenStore {
 public:
  explicit OneTokenStore(std::optional<std::string> token) : token_(std::move(token)) {}
  void Clear() override { token_.reset(); }
  tl::expected<config::TokenBundle, std::string> GetTokenBundle() override {
    // Only a missing token is an error here. A blank one is returned as it is, so rejecting it is
    // left to the function under test.
    if (!token_) return tl::unexpected(config::kErrTokenNotFound);
    return config::TokenBundle{*token_, "", ""};  // expiry plays no part here
  }
  // Accepts the bundle without storing it, so a later read still gives the token set at
  // construction.
  tl::expected<void, std::string> SetTokenBundle(const config::TokenBundle&) override { return {}; }

 private:
  std::optional<std::string> token_;
};

// {"userId":10304} and {"sub":"user_ab12"} as JWT claims.
constexpr const char* kJWT = "h.eyJ1c2VySWQiOjEwMzA0fQ.s";
constexpr const char* kSubOnly = "h.eyJzdWIiOiJ1c2VyX2FiMTIifQ.s";

// A missing key, a value that is not a string and data that is not an object all give the same
// marker. The tables can thus state that no hint is expected.
std::string Detail(const codes::CliError& e, std::string_view key) {
  const jsonv::Value* v = e.data.is_object() ? e.data.as_object().find(key) : nullptr;
  return v && v->is_string() ? v->as_string() : "<absent>";
}

TEST(TerminalIdentity, Resolves) {
  // A blank configured id counts as none. With a valid one the token need not be a JWT, as
  // "opaque" shows. Ids are handled as text, so 0077 keeps its zeros.
  struct Case {
    std::string name;
    std::string token;
    std::string user_id;  // configured
    std::string want;
  } cases[] = {
      {"configured id wins over the token's", kJWT, " 42 ", "42"},
      {"token claims when none configured", kJWT, "", "10304"},
      {"blank configured id falls back to the token", kJWT, "   ", "10304"},
      {"leading zeros kept", "opaque", "0077", "0077"},
  };
  for (const auto& c : cases) {
    OneTokenStore store(c.token);
    config::Config cfg;
    cfg.UserID = c.user_id;
    auto r = auth::ResolveTerminalIdentity(&store, cfg);
    ASSERT_TRUE(r) << c.name << ": " << r.error().Error();
    EXPECT_EQ(r->access_token, c.token) << c.name;
    EXPECT_EQ(r->user_id, c.want) << c.name;
  }
}

TEST(TerminalIdentity, Failures) {
  const std::string unresolved_hint = "vorn config set user_id <numeric_id>  (JWT sub user_* is not valid for Ruzivar)";
  // The token is checked first: a valid id of 1 does not help when the token is missing or blank.
  // A configured id that is not numeric is an error in its own right and is not replaced by the
  // 10304 the token holds. The message quotes that id with escapes, so a tab appears as a
  // backslash and a t.
  struct Case {
    std::string name;
    std::optional<std::string> token;
    std::string user_id;
    int code;
    std::string error;
    std::string hint;
  } cases[] = {
      {"nothing stored", std::nullopt, "1", 83002, "not logged in", "<absent>"},
      {"blank token", "  ", "1", 83002, "not logged in", "<absent>"},
      {"token is no JWT", "opaque", "", 83011, "ruzivar user_id unresolved (numeric id required, e.g. 10304)",
       unresolved_hint},
      {"claims without a numeric id", kSubOnly, "", 83011,
       "ruzivar user_id unresolved (numeric id required, e.g. 10304)", unresolved_hint},
      {"configured id not numeric", kJWT, "user_ab12", 83011,
       "invalid ruzivar user_id \"user_ab12\" (expected numeric platform id)", "vorn config set user_id <numeric_id>"},
      {"quoted with escapes", kJWT, "a\tb", 83011, "invalid ruzivar user_id \"a\\tb\" (expected numeric platform id)",
       "vorn config set user_id <numeric_id>"},
  };
  for (const auto& c : cases) {
    OneTokenStore store(c.token);
    config::Config cfg;
    cfg.UserID = c.user_id;
    auto r = auth::ResolveTerminalIdentity(&store, cfg);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().CliCode(), c.code) << c.name;
    EXPECT_EQ(Detail(r.error(), "error"), c.error) << c.name;
    EXPECT_EQ(Detail(r.error(), "hint"), c.hint) << c.name;
  }
  // A null store is reported under the same code as a missing login, with a text of its own.
  auto none = auth::ResolveTerminalIdentity(nullptr, config::Config{});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().CliCode(), 83002);
  EXPECT_EQ(Detail(none.error(), "error"), "token store unavailable");
}

}  // namespace
