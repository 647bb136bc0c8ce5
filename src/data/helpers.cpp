/*
 * Small conversions and checks shared by several commands. Most turn loosely written text into a
 * strict answer. The task id and the cross-region switch each come as a pair: one overload reads
 * the clock or the environment and hands the value to the other, which holds the logic and can be
 * called with fixed input.
 */
#include "data/helpers.h"

#include <cstdlib>
#include <ctime>
#include <limits>

#include "codes/names.h"
#include "config/config.h"
#include "params/text.h"
#include "platform/civil_time.h"
#include "text/text_util.h"

namespace data {

std::pair<std::string, std::string> ZoneProjectFromCfg(const config::Config* cfg) {
  if (!cfg) return {"", ""};
  return {cfg->CurrentZoneCode(), cfg->CurrentProject};
}

bool ConfirmYes(std::string_view answer) {
  std::string a = text::LowerASCII(params::TrimSpace(answer));
  return a == "y" || a == "yes";
}

tl::expected<int64_t, std::string> StringToInt(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\v' || s[i] == '\f')) ++i;
  if (i < s.size() && (s[i] == '\n' || s[i] == '\r')) return tl::unexpected(std::string("unexpected newline"));
  if (i == s.size()) return tl::unexpected(std::string("EOF"));
  bool negative = false;
  if (s[i] == '+' || s[i] == '-') {
    negative = s[i] == '-';
    ++i;
  }
  // A sign must be followed directly by a digit, so "-" and "+ 5" both fail.
  if (i == s.size() || s[i] < '0' || s[i] > '9') return tl::unexpected(std::string("expected integer"));
  // Accumulated as a negative number so that the smallest 64-bit value fits.
  int64_t v = 0;
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    int d = s[i] - '0';
    // The division rounds toward zero, which gives the smallest v that can still take the digit.
    // With v at -922337203685477580, a further 8 lands exactly on the minimum, while a 9 is
    // refused before the multiplication could overflow.
    if (v < (kMin + d) / 10) return tl::unexpected(std::string("integer out of range"));
    v = v * 10 - d;
  }
  if (!negative) {
    // The minimum has no positive counterpart, so 9223372036854775808 without a minus is out of
    // range and must not reach the negation.
    if (v == kMin) return tl::unexpected(std::string("integer out of range"));
    v = -v;
  }
  return v;
}

std::string EnsureTaskID(const jsonv::Value* data, std::string_view prefix) {
  return EnsureTaskID(data, prefix, std::chrono::system_clock::now());
}

std::string EnsureTaskID(const jsonv::Value* data, std::string_view prefix,
                         std::chrono::system_clock::time_point now) {
  if (data && data->is_object()) {
    for (const char* key : {"taskId", "task_id", "id"}) {
      const jsonv::Value* v = data->get(key);
      if (!v) continue;
      // A decoded number keeps its literal: ids beyond 2^53 stay exact.
      std::string text = v->is_double() && !v->literal().empty() ? v->literal() : params::TextForm(*v);
      // An unusable text moves on to the next key instead of ending the search.
      if (!text.empty() && text != "<nil>") return text;
    }
  }
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  platform::LocalTime(t, local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
  return std::string(prefix) + "-" + stamp;
}

tl::expected<void, codes::CliError> AssertCrossRegionCopyAvailable() {
  const char* v = std::getenv("VORN_CROSS_REGION_COPY_ENABLED");
  // getenv gives null for an unset variable, and a std::string must not be built from null.
  return AssertCrossRegionCopyAvailable(v ? std::optional<std::string>(v) : std::nullopt);
}

tl::expected<void, codes::CliError> AssertCrossRegionCopyAvailable(const std::optional<std::string>& value) {
  // Copying is on by default: unset, empty or unlisted values leave it available.
  if (!value) return {};
  std::string v = text::LowerASCII(*value);
  if (v == "0" || v == "no" || v == "off" || v == "false") {
    return tl::unexpected(codes::New(codes::kCrossRegionCopyOff, codes::ErrorDetail("跨片区复制已被禁用")));
  }
  return {};
}

}  // namespace data
