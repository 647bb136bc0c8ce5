// The fake object store's check of a request's signature: it rebuilds the
// signed form from the request as it arrived (path and query as sent, the
// header values received) and compares.
#include <algorithm>

#include "support/fake_object_store.h"
#include "text/text_util.h"
#include "transfer/tos_sign.h"

namespace fake {
namespace {

using transfer::tos::Pairs;

// Returns the first match as a pointer into `headers`, so the result lives only as long as that
// list. Null means absent, which callers can tell apart from a header sent with an empty value.
const std::string* Find(const Pairs& headers, std::string_view name) {
  for (const auto& [k, v] : headers) {
    if (text::LowerASCII(k) == text::LowerASCII(name)) return &v;
  }
  return nullptr;
}

// Runs one step past the end so that the last field is emitted too. Empty fields are kept: "a;;b"
// gives "a", "", "b", and an empty string gives one empty field.
std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == sep) {
      out.emplace_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

AuthFailure Mismatch(std::string why) { return {"SignatureDoesNotMatch", std::move(why)}; }

}  // namespace

std::optional<AuthFailure> CheckStoreAuth(const ObjectStoreOptions& opts, const std::string& method,
                                          const std::string& raw_path, const std::string& raw_query,
                                          const Pairs& headers) {
  const std::string* token = Find(headers, "X-Tos-Security-Token");
  // With no token configured, the mere presence of the header is refused, even with an empty
  // value. As this check comes first, it decides the error code when token and signature are both
  // wrong.
  if (opts.security_token.empty() ? token != nullptr : (token == nullptr || *token != opts.security_token)) {
    return AuthFailure{"InvalidSecurityToken", "the security token is missing or wrong"};
  }
  const std::string* auth = Find(headers, "Authorization");
  const std::string prefix = std::string(transfer::tos::kAlgorithm) + " ";
  if (auth == nullptr || !auth->starts_with(prefix)) return Mismatch("no TOS4-HMAC-SHA256 authorization");
  std::string credential, signed_names, signature;
  for (const std::string& item : Split(std::string_view(*auth).substr(prefix.size()), ',')) {
    // Only the first '=' separates name from value, so a value may hold more of them. Nothing is
    // trimmed: a space after a comma becomes part of the name, and the item goes unrecognised.
    size_t eq = item.find('=');
    std::string name = item.substr(0, eq == std::string::npos ? item.size() : eq);
    std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
    if (name == "Credential") credential = value;
    if (name == "SignedHeaders") signed_names = value;
    if (name == "Signature") signature = value;
  }
  const std::string* date = Find(headers, "X-Tos-Date");
  const std::string* payload = Find(headers, "X-Tos-Content-Sha256");
  // The length is checked before substr takes the day from the front: "20240102T030405Z" gives
  // "20240102" for the credential.
  if (date == nullptr || date->size() != 16 || payload == nullptr) {
    return Mismatch("X-Tos-Date or X-Tos-Content-Sha256 missing");
  }
  if (credential != opts.access_key_id + "/" + date->substr(0, 8) + "/" + opts.region + "/tos/request") {
    return Mismatch("credential does not fit the key, date or region");
  }
  // Each header that must be signed is.
  std::vector<std::string> names = Split(signed_names, ';');
  // Compares exactly, against lower-cased header names, so SignedHeaders has to list its names in
  // lower case.
  auto is_signed = [&](std::string_view n) { return std::find(names.begin(), names.end(), n) != names.end(); };
  for (const auto& [k, v] : headers) {
    std::string lower = text::LowerASCII(k);
    if ((lower == "host" || lower == "content-type" || lower.starts_with("x-tos-")) && !is_signed(lower)) {
      return Mismatch("header " + lower + " is not signed");
    }
  }
  transfer::tos::SignInput in;
  in.method = method;
  in.path = raw_path;
  if (!raw_query.empty()) {
    for (const std::string& pair : Split(raw_query, '&')) {
      size_t eq = pair.find('=');
      // Names and values are decoded here, while the path goes in as sent. A bare "uploads" and
      // "uploads=" both become the pair ("uploads", "").
      in.query.emplace_back(transfer::tos::UriDecode(pair.substr(0, eq)),
                            eq == std::string::npos ? "" : transfer::tos::UriDecode(pair.substr(eq + 1)));
    }
  }
  for (const std::string& name : names) {
    const std::string* value = Find(headers, name);
    if (value == nullptr) return Mismatch("signed header " + name + " is missing");
    in.headers.emplace_back(name, *value);
  }
  // The body is not at hand here: the signature covers the hash the client declared.
  in.payload_hash = *payload;
  in.date_time = *date;
  in.region = opts.region;
  if (transfer::tos::Signature(opts.secret_access_key, in) != signature) {
    return Mismatch("The request signature we calculated does not match the signature you provided.");
  }
  return std::nullopt;
}

}  // namespace fake
