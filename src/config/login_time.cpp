#include "config/login_time.h"

#include <chrono>
#include <ctime>

#include "text/text_util.h"
#include "config/token_bundle.h"
#include "timefmt/timefmt.h"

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
  std::string local = timefmt::FormatLocalPlain(static_cast<std::time_t>(secs));
  return local.empty() ? std::string(t) : local;
}

}  // namespace config
