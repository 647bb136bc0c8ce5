#include "config/token_bundle.h"

#include <ctime>

#include "text/text_util.h"
#include "jsonv/json.h"

namespace config {
namespace {

using Unexpected = tl::unexpected<std::string>;
using std::chrono::microseconds;
using std::chrono::seconds;

// Reads exactly `n` digits at `pos`.
bool Digits(std::string_view s, size_t& pos, size_t n, int& out) {
  if (pos + n > s.size()) return false;
  out = 0;
  for (size_t i = 0; i < n; ++i) {
    char c = s[pos + i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  pos += n;
  return true;
}

bool Expect(std::string_view s, size_t& pos, char c) {
  if (pos >= s.size() || s[pos] != c) return false;
  ++pos;
  return true;
}

// "YYYY-MM-DD?HH:MM:SS" with `sep` between date and time.
bool DateTime(std::string_view s, size_t& pos, char sep, std::tm& tm) {
  int y, mo, d, h, mi, se;
  if (!(Digits(s, pos, 4, y) && Expect(s, pos, '-') && Digits(s, pos, 2, mo) && Expect(s, pos, '-') &&
        Digits(s, pos, 2, d) && Expect(s, pos, sep) && Digits(s, pos, 2, h) && Expect(s, pos, ':') &&
        Digits(s, pos, 2, mi) && Expect(s, pos, ':') && Digits(s, pos, 2, se)))
    return false;
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || se > 59) return false;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (d > kDays[mo - 1] || (mo == 2 && d == 29 && !leap)) return false;
  tm = {};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = se;
  return true;
}

std::optional<ExpiryTime> ParseRFC3339(std::string_view s) {
  size_t pos = 0;
  std::tm tm;
  if (!DateTime(s, pos, 'T', tm)) return std::nullopt;
  long long frac_us = 0;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    size_t start = pos;
    long long scale = 100000;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      frac_us += (s[pos] - '0') * scale;
      scale /= 10;
      ++pos;
    }
    if (pos == start) return std::nullopt;
  }
  long offset = 0;
  if (pos < s.size() && s[pos] == 'Z') {
    ++pos;
  } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    int sign = s[pos] == '-' ? -1 : 1, oh, om;
    ++pos;
    if (!(Digits(s, pos, 2, oh) && Expect(s, pos, ':') && Digits(s, pos, 2, om)) || oh > 23 || om > 59)
      return std::nullopt;
    offset = sign * (oh * 3600L + om * 60L);
  } else {
    return std::nullopt;
  }
  if (pos != s.size()) return std::nullopt;
  long long secs = static_cast<long long>(::timegm(&tm)) - offset;
  return ExpiryTime(std::chrono::duration_cast<microseconds>(seconds(secs)) + microseconds(frac_us));
}

std::optional<ExpiryTime> ParseLocal(std::string_view s) {
  size_t pos = 0;
  std::tm tm;
  if (!DateTime(s, pos, ' ', tm) || pos != s.size()) return std::nullopt;
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return ExpiryTime(std::chrono::duration_cast<microseconds>(seconds(t)));
}

}  // namespace

tl::expected<ExpiryTime, std::string> ParseExpiryTime(std::string_view text) {
  std::string_view t = text::TrimSpace(text);
  if (auto v = ParseRFC3339(t)) return *v;
  if (auto v = ParseLocal(t)) return *v;
  return Unexpected("unparseable expiry time: " + jsonv::Quote(text, false));
}

bool TokenBundle::IsExpired(std::chrono::system_clock::time_point now) const {
  if (ExpiresAt.empty()) return true;
  auto exp = ParseExpiryTime(ExpiresAt);
  if (!exp) return true;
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
  if (!v) return Unexpected(v.error());
  if (v->is_null()) return TokenBundle{};
  if (!v->is_object()) return Unexpected("json: cannot unmarshal into a token bundle: not an object");
  TokenBundle b;
  std::pair<const char*, std::string*> fields[] = {
      {"access_token", &b.AccessToken}, {"refresh_token", &b.RefreshToken}, {"expires_at", &b.ExpiresAt}};
  for (auto& [name, field] : fields) {
    const jsonv::Value* m = v->as_object().find_ci(name);
    if (m == nullptr || m->is_null()) continue;
    if (!m->is_string()) return Unexpected(std::string("json: cannot unmarshal into field ") + name + " of type string");
    *field = m->as_string();
  }
  return b;
}

}  // namespace config
