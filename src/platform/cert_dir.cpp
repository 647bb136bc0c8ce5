/*
 * Tells whether a list of certificate folders can serve lookups by hash, judging by file names
 * alone: no certificate is opened or parsed. HoldsHashedCerts walks the list and stops at the
 * first folder with a fitting name; DefaultCertDir gives a value in the form it takes.
 */
#include "platform/cert_dir.h"

#include <dirent.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <memory>

namespace platform {
namespace {

// What separates the folders of a list, as OpenSSL reads it.
#if defined(_WIN32)
constexpr char kListSeparator = ';';
#else
constexpr char kListSeparator = ':';
#endif

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool DirHoldsHashedCert(const std::string& dir) {
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.c_str()), &closedir);
  // A folder that cannot be opened counts as holding nothing, so the search goes on with the next
  // one.
  if (!d) return false;
  while (const dirent* e = readdir(d.get())) {
    if (IsHashedCertName(e->d_name)) return true;
  }
  return false;
}

}  // namespace

bool IsHashedCertName(std::string_view name) {
  // Ten is the shortest fit: eight hex digits, the dot and one digit. "5ed36f99.r0", the form used
  // for revocation lists, fails at the "r".
  if (name.size() < 10 || name[8] != '.') return false;
  for (size_t i = 0; i < 8; ++i) {
    if (!IsLowerHex(name[i])) return false;
  }
  for (size_t i = 9; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

bool HoldsHashedCerts(std::string_view dirs) {
  while (true) {
    const size_t colon = dirs.find(kListSeparator);
    const std::string_view dir = dirs.substr(0, colon);
    if (!dir.empty() && DirHoldsHashedCert(std::string(dir))) return true;
    if (colon == std::string_view::npos) return false;
    dirs.remove_prefix(colon + 1);
  }
}

std::string DefaultCertDir() {
#if defined(_WIN32)
  if (const char* env = std::getenv(X509_get_default_cert_dir_env())) return env;
#else
  if (const char* env = secure_getenv(X509_get_default_cert_dir_env())) return env;
#endif
  return X509_get_default_cert_dir();
}

}  // namespace platform
