/*
 * Gets a numeric user id out of a dotted token: the token is split, its middle piece decoded from
 * Base64 and the result parsed as JSON. ExtractRuzivarUserID runs the whole path, taking the
 * claims object from ExtractJWTClaims and trying a fixed list of names on it in order. A token
 * that cannot be read is an error, while a readable one with no usable id gives empty text.
 */
#include "auth/jwt.h"

#include <array>

#include "codes/try.h"
#include "text/text_util.h"
#include "text/untrusted.h"
#include "jsonv/json.h"

namespace auth {
namespace {

// The URL-safe alphabet with and without padding is a few lines; OpenSSL's
// decoder knows only the standard alphabet and is lax about padding.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int SextetOf(char c) {
  auto pos = kAlphabet.find(c);
  return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

std::string IllegalAt(size_t offset) {
  return "illegal base64 data at input byte " + std::to_string(offset);
}

}  // namespace

tl::expected<std::string, std::string> DecodeBase64URL(std::string_view in, bool padded) {
  size_t data_len = in.size();
  if (padded) {
    // Padded text comes in whole groups of four; the offset reported is where the broken last
    // group starts, 4 for a length of 6. At most two '=' are taken off the end, so a third stays
    // in the data and is refused as outside the alphabet.
    if (in.size() % 4 != 0) return tl::unexpected(IllegalAt(in.size() - in.size() % 4));
    while (data_len > 0 && in[data_len - 1] == '=' && in.size() - data_len < 2) --data_len;
    if (data_len % 4 == 1) return tl::unexpected(IllegalAt(data_len));
  } else if (in.size() % 4 == 1) {
    // A lone last character carries 6 bits, too few for a byte, so a length of 5 is refused at
    // byte 4.
    return tl::unexpected(IllegalAt(in.size() - 1));
  }
  std::string out;
  out.reserve(data_len / 4 * 3 + 2);
  uint32_t acc = 0;
  int bits = 0;
  for (size_t i = 0; i < data_len; ++i) {
    int v = SextetOf(in[i]);
    if (v < 0) return tl::unexpected(IllegalAt(i));
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    // A byte leaves as soon as 8 bits are waiting: "QQ" is 16 and 16, 12 bits in all, so 0x41
    // ('A') goes out and the 4 bits left over are dropped.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  // With padding, the padded length must match the data length exactly.
  if (padded && data_len % 4 != 0 && in.size() - data_len != 4 - data_len % 4) {
    return tl::unexpected(IllegalAt(data_len));
  }
  return out;
}

tl::expected<jsonv::Object, std::string> ExtractJWTClaims(std::string_view token) {
  std::array<std::string_view, 3> parts;
  size_t count = 0;
  size_t start = 0;
  while (true) {
    size_t dot = token.find('.', start);
    std::string_view piece = token.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (count < parts.size()) parts[count] = piece;
    // Counting goes on past three so that the error can give the real number. Empty pieces count
    // too: "" has 1 and "a.b." has 3.
    ++count;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (count != 3) return tl::unexpected("invalid JWT format: expected 3 segments, got " + std::to_string(count));
  auto raw = DecodeBase64URL(parts[1], false);
  if (!raw) {
    // '=' is not in the alphabet, so a padded payload fails the first reading and gets a second
    // one here. When both fail, the error is that of the padded reading.
    raw = DecodeBase64URL(parts[1], true);
    if (!raw) return tl::unexpected("invalid JWT payload encoding: " + raw.error());
  }
  auto parsed = jsonv::Parse(*raw);
  if (!parsed) return tl::unexpected("invalid JWT payload JSON: " + text::CapQuoted(parsed.error()));
  if (parsed->is_null()) return jsonv::Object::Map();
  if (!parsed->is_object()) return tl::unexpected(std::string("invalid JWT payload JSON: not an object"));
  return parsed->as_object();
}

std::string NormalizeRuzivarUserID(std::string_view s) {
  std::string_view t = text::TrimSpace(s);
  if (t.empty() || t.starts_with("user_")) return "";
  for (char c : t) {
    if (c < '0' || c > '9') return "";
  }
  // The id stays text and is never converted, so no integer range limits its length.
  return std::string(t);
}

tl::expected<std::string, std::string> ExtractRuzivarUserID(std::string_view token) {
  VORN_TRY_ASSIGN(const auto& claims, ExtractJWTClaims(token));
  // A claim that is present but unusable does not end the search: {"userId": 0, "uid": "42"} gives
  // "42".
  for (std::string_view key : {"userId", "user_id", "id", "uid"}) {
    const jsonv::Value* v = claims.find(key);
    if (v == nullptr) continue;
    std::string id;
    if (v->is_int()) {
      if (v->as_int() > 0) id = std::to_string(v->as_int());
    } else if (v->is_double()) {
      auto whole = jsonv::WholeInt64(v->as_double());
      if (whole && *whole > 0) id = std::to_string(*whole);
    } else if (v->is_string()) {
      id = NormalizeRuzivarUserID(v->as_string());
    }
    if (!id.empty()) return id;
  }
  return std::string();
}

}  // namespace auth
