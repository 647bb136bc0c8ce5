/*
 * Reads and writes the token bundle as JSON and decides whether its access token has run out.
 * Expiry stays a text in the bundle and is parsed only when IsExpired asks, so a malformed time
 * surfaces there and not while reading the JSON.
 */
#include "config/token_bundle.h"

#include <ctime>

#include "text/text_util.h"
#include "text/untrusted.h"
#include "jsonv/json.h"
#include "timefmt/timefmt.h"

namespace config {
namespace {

using Unexpected = tl::unexpected<std::string>;
using std::chrono::microseconds;
using std::chrono::seconds;

std::optional<ExpiryTime> ParseLocal(std::string_view s) {
  size_t pos = 0;
  std::tm tm;
  if (!timefmt::ReadDateTime(s, pos, ' ', tm) || pos != s.size()) return std::nullopt;
  // Lets mktime work out whether daylight saving applies on that date.
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return ExpiryTime(std::chrono::duration_cast<microseconds>(seconds(t)));
}

}  // namespace

tl::expected<ExpiryTime, std::string> ParseExpiryTime(std::string_view text) {
  std::string_view t = text::TrimSpace(text);
  // RFC 3339 carries its own offset; only text that fails this form is read as local time.
  if (auto v = timefmt::ParseRFC3339(t)) return *v;
  if (auto v = ParseLocal(t)) return *v;
  return Unexpected("unparseable expiry time: " + jsonv::Quote(text::CapQuoted(text), false));
}

// An empty or unreadable expiry counts as expired.
bool TokenBundle::IsExpired(std::chrono::system_clock::time_point now) const {
  if (ExpiresAt.empty()) return true;
  auto exp = ParseExpiryTime(ExpiresAt);
  if (!exp) return true;
  // Five minutes of margin: at 12:00 a token ending at 12:04 is expired, one ending at exactly
  // 12:05 is not.
  auto soon = std::chrono::time_point_cast<microseconds>(now) + std::chrono::minutes(5);
  return soon > *exp;
}

std::string BundleToJSON(const TokenBundle& b) {
  jsonv::Object o = jsonv::Object::Record();
  o.set("access_token", b.AccessToken);
  o.set_omitempty("refresh_token", b.RefreshToken);
  o.set("expires_at", b.ExpiresAt);
  return jsonv::Write(jsonv::Value(std::move(o)));
}

tl::expected<TokenBundle, std::string> BundleFromJSON(std::string_view text) {
  auto v = jsonv::Parse(text);
  if (!v) return Unexpected(text::CapQuoted(v.error()));
  // JSON null gives an empty bundle, which IsExpired reports as expired.
  if (v->is_null()) return TokenBundle{};
  if (!v->is_object()) return Unexpected("json: cannot unmarshal into a token bundle: not an object");
  TokenBundle b;
  std::pair<const char*, std::string*> fields[] = {
      {"access_token", &b.AccessToken}, {"refresh_token", &b.RefreshToken}, {"expires_at", &b.ExpiresAt}};
  for (auto& [name, field] : fields) {
    const jsonv::Value* m = v->as_object().find_ci(name);
    // A missing or null member leaves its field empty; any other type but a string is an error.
    if (m == nullptr || m->is_null()) continue;
    if (!m->is_string()) return Unexpected(std::string("json: cannot unmarshal into field ") + name + " of type string");
    *field = m->as_string();
  }
  return b;
}

}  // namespace config
