/*
 * Reads a record's permission texts and refuses only on an explicit denial. Both public checks
 * hand their three flags and the shared operateAuth to Check, which returns at the first denial,
 * so a false-ish flag is reported ahead of operateAuth.
 */
#include "data/permission.h"

#include <cctype>
#include <string>

namespace data {
namespace {

// An optional sign and digits only; the value is not needed beyond its sign,
// so digits past the 64-bit range are still a (very large) integer.
bool NonPositiveInteger(std::string_view s) {
  // An empty text is no integer, so a record without operateAuth is not refused by it.
  if (s.empty()) return false;
  bool negative = false;
  size_t i = 0;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    i = 1;
  }
  // A sign with no digits after it is not a number.
  if (i == s.size()) return false;
  bool all_zero = true;
  for (; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (!std::isdigit(c)) return false;
    if (c != '0') all_zero = false;
  }
  // "-5", "0" and "+00" give true, "7" gives false; "-0" is true through its sign.
  return negative || all_zero;
}

tl::expected<void, codes::CliError> Check(std::initializer_list<const std::string*> flags,
                                          const std::string& operate_auth, int deny_code, const char* what) {
  for (const std::string* f : flags) {
    if (IsFalseish(*f)) {
      return tl::unexpected(codes::New(deny_code, codes::ErrorDetail(std::string("no ") + what + " permission")));
    }
  }
  if (NonPositiveInteger(operate_auth)) {
    return tl::unexpected(
        codes::New(deny_code, codes::ErrorDetail(std::string("no ") + what + " permission (operateAuth)")));
  }
  return {};
}

}  // namespace

bool IsFalseish(std::string_view v) {
  std::string lower(v);
  // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned char
  // first.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "0" || lower == "n" || lower == "no" || lower == "false";
}

tl::expected<void, codes::CliError> CheckReadPermission(const MetaQueryRecord& rec, int deny_code) {
  return Check({&rec.CanRead, &rec.ReadAuth, &rec.ReadPermission}, rec.OperateAuth, deny_code, "read");
}

tl::expected<void, codes::CliError> CheckWritePermission(const MetaQueryRecord& rec, int deny_code) {
  return Check({&rec.CanWrite, &rec.WriteAuth, &rec.WritePermission}, rec.OperateAuth, deny_code, "write");
}

}  // namespace data
