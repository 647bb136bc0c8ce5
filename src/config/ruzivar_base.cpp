/*
 * Picks the assistant service address: an explicit setting wins, else the platform address decides
 * between two endpoints fixed at build time. Nothing is stored, so a changed base_url takes effect
 * at the next call unless ruzivar_base_url is set.
 */
#include "config/ruzivar_base.h"

#include <algorithm>

#include "build_config.h"
#include "config/config.h"
#include "text/text_util.h"

namespace config {
namespace {

std::string_view TrimTrailingSlashes(std::string_view s) {
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return s;
}

}  // namespace

const std::string& RuzivarReleaseURL() {
  static const std::string url = VORN_RUZIVAR_RELEASE_URL;
  return url;
}

const std::string& RuzivarTestURL() {
  static const std::string url = VORN_RUZIVAR_TEST_URL;
  return url;
}

// "test" may stand anywhere in the address, host or path, in any letter case.
std::string DeriveRuzivarBaseURL(std::string_view base_url) {
  std::string lower(text::TrimSpace(base_url));
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return lower.find("test") != std::string::npos ? RuzivarTestURL() : RuzivarReleaseURL();
}

std::string ResolveRuzivarBaseURL(const config::Config* cfg) {
  if (cfg == nullptr) return RuzivarReleaseURL();
  std::string_view set = text::TrimSpace(cfg->RuzivarBaseURL);
  // A setting made only of slashes passes the check above and ends as "".
  if (!set.empty()) return std::string(TrimTrailingSlashes(set));
  return DeriveRuzivarBaseURL(cfg->BaseURL);
}

// Only the argument is normalised; the built-in addresses are compared as they were built.
bool IsDerivedRuzivarBaseURL(std::string_view u) {
  std::string_view v = TrimTrailingSlashes(text::TrimSpace(u));
  return v == RuzivarTestURL() || v == RuzivarReleaseURL();
}

}  // namespace config
