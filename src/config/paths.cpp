#include <cstdlib>

#include "build_config.h"
#include "config/config.h"

namespace config {

const std::string& DefaultBaseURL() {
  static const std::string url = VORN_DEFAULT_BASE_URL;
  return url;
}

std::string HomeDir() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return ".";
  return home;
}

std::string ConfigDir() {
  std::string home = HomeDir();
  if (home == ".") return ".vorn";
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home == "/" ? "/.vorn" : home + "/.vorn";
}

std::string ConfigPath() { return ConfigDir() + "/config.yaml"; }

std::string HistoryDBPath() { return HomeDir() + "/.cache/vorn/history.db"; }

}  // namespace config
