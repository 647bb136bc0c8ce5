/*
 * Works out where the configuration and the history database live, all below the home folder, and
 * holds the default platform address set at build time.
 */
#include <cstdlib>

#include "build_config.h"
#include "config/config.h"
#include "platform/home.h"

namespace config {

const std::string& DefaultBaseURL() {
  static const std::string url = VORN_DEFAULT_BASE_URL;
  return url;
}

// Falls back to the current folder, so the result is never empty.
std::string HomeDir() {
  std::string home = platform::HomeFolder();
  if (home.empty()) return ".";
  return home;
}

namespace {
constexpr char kSep = platform::kPathSeparator;
}  // namespace

std::string ConfigDir() {
  std::string home = HomeDir();
  if (home == ".") return ".vorn";
  while (home.size() > 1 && platform::IsPathSeparator(home.back())) home.pop_back();
  // A root home gives "/.vorn", not "//.vorn".
  if (home.size() == 1 && platform::IsPathSeparator(home[0])) return home + ".vorn";
  return home + kSep + ".vorn";
}

std::string ConfigPath() { return ConfigDir() + kSep + "config.yaml"; }

std::string HistoryDBPath() { return HomeDir() + kSep + ".cache" + kSep + "vorn" + kSep + "history.db"; }

}  // namespace config
