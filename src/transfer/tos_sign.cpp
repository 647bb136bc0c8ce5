/*
 * Builds the Authorization value for a request, along with the encodings it rests on.
 * Authorization calls Signature, which signs the text from StringToSign, which in turn holds a
 * hash of the CanonicalRequest. These are pure functions of their input, so the SignInput has to
 * describe the request just as it is sent: a header, query or path altered afterwards no longer
 * matches the signature.
 */
#include "transfer/tos_sign.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cctype>
#include <ctime>

#include "platform/civil_time.h"
#include "text/text_util.h"

namespace transfer::tos {
namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr char kHexUpper[] = "0123456789ABCDEF";

bool Unreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The signed headers with lower-case names and trimmed values, sorted.
Pairs CanonicalHeaders(const Pairs& headers) {
  Pairs out;
  for (const auto& [name, value] : headers) out.emplace_back(text::LowerASCII(name), std::string(text::Trim(value, text::Blanks::SpaceTab)));
  // Sorted after lower-casing, because by bytes "X-Tos-Date" comes before "host" but "x-tos-date"
  // after it. CanonicalRequest and SignedHeaderNames both use this list, so their orders agree.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

std::string HexLower(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  // Unsigned, since a negative char would index outside kHex. The byte 0x3f gives 3 and 15, so
  // "3f".
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 0x0f];
  }
  return out;
}

std::string Sha256Hex(std::string_view data) {
  // Room for the largest digest OpenSSL has; SHA-256 fills 32 bytes and len cuts the rest off,
  // giving 64 hex digits.
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr);
  return HexLower(std::string_view(reinterpret_cast<const char*>(md), len));
}

std::string HmacSha256(std::string_view key, std::string_view data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), md, &len);
  return std::string(reinterpret_cast<const char*>(md), len);
}

std::string UriEncode(std::string_view s, bool keep_slash) {
  std::string out;
  out.reserve(s.size());
  // Works on bytes, not characters: a space becomes "%20", never "+", and a two-byte UTF-8 letter
  // becomes two escapes.
  for (unsigned char c : s) {
    if (Unreserved(c) || (keep_slash && c == '/')) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHexUpper[c >> 4];
      out += kHexUpper[c & 0x0f];
    }
  }
  return out;
}

std::string UriDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // Both digits must lie inside the text, so a final "%4" is copied as it is. "%41" gives 4 * 16
    // + 1 = 65, the letter A.
    if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string SignTime(std::chrono::system_clock::time_point t) {
  std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  platform::UtcTime(secs, tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

std::string CanonicalQuery(const Pairs& query) {
  Pairs encoded;
  for (const auto& [name, value] : query) encoded.emplace_back(UriEncode(name, false), UriEncode(value, false));
  // Sorted after encoding, which can change the order: "[" comes after "A", but its encoded form
  // "%5B" comes before it.
  std::sort(encoded.begin(), encoded.end());
  std::string out;
  for (const auto& [name, value] : encoded) {
    if (!out.empty()) out += '&';
    out += name + "=" + value;
  }
  return out;
}

std::string SignedHeaderNames(const Pairs& headers) {
  std::string out;
  for (const auto& h : CanonicalHeaders(headers)) {
    if (!out.empty()) out += ';';
    out += h.first;
  }
  return out;
}

std::string CanonicalRequest(const SignInput& in) {
  // The path goes in as given; encoding it here again would turn "%20" into "%2520".
  std::string out = in.method + "\n" + in.path + "\n" + CanonicalQuery(in.query) + "\n";
  for (const auto& [name, value] : CanonicalHeaders(in.headers)) out += name + ":" + value + "\n";
  // Each header line ended with a newline, so this one makes the blank line that closes the header
  // block.
  out += "\n" + SignedHeaderNames(in.headers) + "\n" + in.payload_hash;
  return out;
}

std::string CredentialScope(const SignInput& in) {
  // The first 8 characters of date_time are the day, so it must have the form SignTime gives.
  return in.date_time.substr(0, 8) + "/" + in.region + "/tos/request";
}

std::string StringToSign(const SignInput& in) {
  return std::string(kAlgorithm) + "\n" + in.date_time + "\n" + CredentialScope(in) + "\n" +
         Sha256Hex(CanonicalRequest(in));
}

std::string Signature(std::string_view secret, const SignInput& in) {
  std::string key(secret);
  // The secret is never used on the text directly: each HMAC result is the raw key for the next
  // part. The parts and their order are those of CredentialScope, so the key holds for one day and
  // region only.
  for (std::string_view part : {std::string_view(in.date_time).substr(0, 8), std::string_view(in.region),
                                std::string_view("tos"), std::string_view("request")}) {
    key = HmacSha256(key, part);
  }
  return HexLower(HmacSha256(key, StringToSign(in)));
}

std::string Authorization(std::string_view access_key_id, std::string_view secret, const SignInput& in) {
  return std::string(kAlgorithm) + " Credential=" + std::string(access_key_id) + "/" + CredentialScope(in) +
         ",SignedHeaders=" + SignedHeaderNames(in.headers) + ",Signature=" + Signature(secret, in);
}

}  // namespace transfer::tos
