#include "config/login_time.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "text/text_util.h"
#include "config/token_bundle.h"

namespace config {
namespace {

// The local form's shape: 19 bytes with a blank between date and time.
bool HasLocalShape(std::string_view t) { return t.size() == 19 && t[10] == ' '; }

}  // namespace

std::string NormalizeLoginTime(std::string_view text) {
  std::string_view t = text::TrimSpace(text);
  if (t.empty()) return {};
  auto parsed = ParseExpiryTime(t);
  if (!parsed || HasLocalShape(t)) return std::string(t);
  auto secs = std::chrono::floor<std::chrono::seconds>(*parsed).time_since_epoch().count();
  std::time_t tt = static_cast<std::time_t>(secs);
  std::tm tm{};
  if (localtime_r(&tt, &tm) == nullptr) return std::string(t);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

}  // namespace config
