/*
 * Turns what a token login sends back into values the sign-in can use, without calls or state of
 * its own. On success, ParsePATLoginExpiry picks a member of the answer and passes it to
 * NormalizeExpiryValue, which rests on the never-expires test and the date converter. On failure,
 * NormalizePatLoginError decides whether the error keeps its own code, gets a login code or
 * becomes PatInvalidError. Throughout the expiry path an empty string means that no expiry is
 * known, which the sign-in stores as never expiring.
 */
#include "auth/pat_login.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "codes/names.h"
#include "jsonv/members.h"
#include "text/text_util.h"
#include "timefmt/timefmt.h"

namespace auth {
namespace {

using text::TrimSpace;


}  // namespace

// The length test comes first because size() - 6 is unsigned and would wrap on a shorter text.
// Just the shape is checked, not the range, so "+99:99" passes too.
bool HasTrailingTZOffset(std::string_view s) {
  if (s.size() <= 5) return false;
  std::string_view t = s.substr(s.size() - 6);
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return (t[0] == '+' || t[0] == '-') && digit(t[1]) && digit(t[2]) && t[3] == ':' && digit(t[4]) && digit(t[5]);
}

// The lower-cased copy needs a name of its own, since the trimmed view points into it. "9999-12-31
// 23:59:59" matches by its prefix, like every other date in that year.
bool IsNeverExpiresValue(std::string_view text) {
  std::string l = text::LowerASCII(text);
  std::string_view t = TrimSpace(l);
  return t == "never" || t == "永不过期" || t.starts_with("9999-");
}

std::string ToRFC3339IfPending(std::string_view text) {
  // These texts either carry a zone already or have no space between date and time. The empty
  // result tells NormalizeExpiryValue to keep the text as it stands.
  if (text.find('T') != std::string_view::npos || text.ends_with("Z") || HasTrailingTZOffset(text) ||
      text.find(' ') == std::string_view::npos) {
    return "";
  }
  // year-month-day hour:minute:second; the hour may have one digit and a
  // fraction of a second may follow (it is dropped).
  int y, mo, d, h, mi, se;
  size_t p = 0;
  // Each size test stands before the index it guards, so the order within this condition matters.
  if (!timefmt::Digits(text, 0, 4, y) || text.size() < 5 || text[4] != '-' || !timefmt::Digits(text, 5, 2, mo) || text.size() < 8 ||
      text[7] != '-' || !timefmt::Digits(text, 8, 2, d) || text.size() < 11 || text[10] != ' ') {
    return "";
  }
  p = 11;
  // In "2025-01-02 3:04:05" the character after the 3 is a colon, so the hour has one digit; the
  // output pads it to "03".
  size_t hour_len = (p + 1 < text.size() && text[p + 1] >= '0' && text[p + 1] <= '9') ? 2 : 1;
  if (!timefmt::Digits(text, p, hour_len, h)) return "";
  p += hour_len;
  if (p >= text.size() || text[p] != ':' || !timefmt::Digits(text, p + 1, 2, mi)) return "";
  p += 3;
  if (p >= text.size() || text[p] != ':' || !timefmt::Digits(text, p + 1, 2, se)) return "";
  p += 3;
  // A fraction needs at least one digit and must end the text: "05.123" is accepted, "05." and
  // "05.1x" are not.
  if (p < text.size()) {
    if (text[p] != '.' && text[p] != ',') return "";
    size_t q = p + 1;
    while (q < text.size() && text[q] >= '0' && text[q] <= '9') ++q;
    if (q == p + 1 || q != text.size()) return "";
  }
  // The month is checked before DaysInMonth is asked about it. A second of 60 is refused.
  if (mo < 1 || mo > 12 || d < 1 || d > timefmt::DaysInMonth(y, mo) || h > 23 || mi > 59 || se > 59) return "";
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", y, mo, d, h, mi, se);
  return buf;
}

// Null, arrays, objects and unlisted words such as "maybe" give nullopt, which is distinct from
// false; ParsePATLoginExpiry treats both as not set.
std::optional<bool> ToBool(const jsonv::Value& v) {
  if (v.is_bool()) return v.as_bool();
  // Any number that is not zero, one beyond the largest double (read as an
  // infinity) included.
  if (v.is_number()) return v.number() != 0;
  if (v.is_string()) {
    std::string l = text::LowerASCII(v.as_string());
    std::string_view t = TrimSpace(l);
    if (t.empty() || t == "0" || t == "no" || t == "false") return false;
    if (t == "1" || t == "yes" || t == "true") return true;
  }
  return std::nullopt;
}

// Text in a form the converter does not know is kept, trimmed, rather than dropped. For example,
// "2025-03-01 8:05:00" becomes "2025-03-01T08:05:00Z", while "2025-03-01T08:05:00+08:00" comes
// back unchanged.
std::string NormalizeExpiryValue(const jsonv::Value& v) {
  if (v.is_number()) {
    auto n = jsonv::WholeNumber(v, jsonv::Fraction::Drop);  // an expiry in seconds drops its fraction
    if (!n || *n <= 0) return "";
    return timefmt::FormatUTC(static_cast<std::time_t>(*n));
  }
  if (!v.is_string()) return "";
  std::string_view t = TrimSpace(v.as_string());
  if (t.empty() || text::LowerASCII(t) == "null" || IsNeverExpiresValue(t)) return "";
  std::string converted = ToRFC3339IfPending(t);
  return converted.empty() ? std::string(t) : converted;
}

PATExpiry ParsePATLoginExpiry(const jsonv::Value* data) {
  PATExpiry out;
  if (data == nullptr || !data->is_object() || data->as_object().empty()) return out;
  const jsonv::Object& o = data->as_object();
  if (const jsonv::Value* never = o.find("neverExpire"); never != nullptr && ToBool(*never).value_or(false)) return out;
  if (const jsonv::Value* expired = o.find("expired"); expired != nullptr && ToBool(*expired).value_or(false)) {
    out.expired = true;
    return out;
  }
  // A value that normalizes to nothing does not end the search. With expireAt 0 and expiresAt
  // "2025-03-01 08:05:00", the second one supplies the expiry.
  for (std::string_view key : {"expireAt", "tokenExpiresAt", "expiresAt", "expireTime", "expire_at", "token_expires_at"}) {
    const jsonv::Value* v = o.find(key);
    if (v == nullptr) continue;
    if (std::string e = NormalizeExpiryValue(*v); !e.empty()) {
      out.expires_at = std::move(e);
      return out;
    }
  }
  return out;
}

codes::CliError PatInvalidError(const jsonv::Value& details) {
  jsonv::Object m = jsonv::Object::Map();
  m.set("detail_message_zh", "PAT 无效、已过期或已被删除");
  m.set("detail_message_en", "PAT is invalid, expired, or revoked");
  if (details.is_object()) {
    // Copied after the defaults, so a caller's detail_message_zh or detail_message_en takes their
    // place. Details that are no object add nothing.
    for (const auto& member : details.as_object().members()) m.set(member.first, member.second);
  }
  return codes::New(codes::kAuthInvalidToken, jsonv::Value(std::move(m)));
}

namespace {

// An outage or a broken answer of the platform says nothing about the token.
bool IsPlatformFault(const codes::CliError& e) {
  if (e.entry.type != "service_error") return false;
  // A status of 500 or more settles it; a lower or absent one still leaves the error text to be
  // looked at.
  if (const jsonv::Value* s = e.data.get("http_status"); s != nullptr && s->is_number() && s->number() >= 500) {
    return true;
  }
  if (const jsonv::Value* err = e.data.get("error"); err != nullptr && err->is_string()) {
    const std::string& t = err->as_string();
    // These prefixes have to agree with the wording used where the errors are made. If one
    // changes, such an error falls through to the invalid-token answer.
    return t.starts_with("parse response: ") || t.starts_with("unmarshal getLoginInfo response: ") ||
           t.starts_with("create request: ");
  }
  return false;
}

}  // namespace

// The order decides the outcome: errors that already have a login code pass unchanged, then the
// exit code picks a login code, then platform faults are kept. Whatever remains is reported as an
// invalid token, with its data carried along.
codes::Error NormalizePatLoginError(const codes::Error& err) {
  const codes::CliError* e = err.cli();
  if (e == nullptr) return PatInvalidError(jsonv::Value());
  switch (e->CliCode()) {
    case codes::kAuthMissingParameter:
    case codes::kAuthInvalidToken:
    case codes::kAuthNetworkFailed:
    case codes::kAuthFailed:
      return err;
    default:
      break;
  }
  // Only the catalogue entry is exchanged; the data of the original error stays. Both codes looked
  // up here must exist in the table, as the result is dereferenced directly.
  if (e->ExitCode() == 8) return codes::NewFromEntry(*codes::FindByCliCode(codes::kAuthNetworkFailed), e->data);
  if (e->ExitCode() == 4) return codes::NewFromEntry(*codes::FindByCliCode(codes::kAuthFailed), e->data);
  if (IsPlatformFault(*e)) return err;
  return PatInvalidError(e->data);
}

// The cut counts bytes, not characters. Any lang other than exactly "zh" gets the English wording.
std::string MaskPAT(std::string_view pat, bool show_secrets, std::string_view lang) {
  if (show_secrets) return std::string(pat);
  const bool zh = lang == "zh";
  if (pat.size() > 12) return std::string(pat.substr(0, 12)) + (zh ? "...已隐藏" : "...hidden");
  return zh ? "已隐藏" : "hidden";
}

}  // namespace auth
