/*
 * Waits that a stop request can cut short, and the stall limit for transfers, both subject to
 * overrides in builds with VORN_TEST_HOOKS.
 */
#include "platform/wait.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string_view>

namespace platform {
namespace {

#ifdef VORN_TEST_HOOKS
bool SkipWaits() {
  // Read once, at the first call; later changes of the variable have no effect.
  static const bool skip = [] {
    const char* v = std::getenv("VORN_TEST_NO_WAIT");
    return v != nullptr && std::string_view(v) == "1";
  }();
  return skip;
}

std::chrono::seconds StallOverride() {
  static const std::chrono::seconds limit = [] {
    const char* v = std::getenv("VORN_TEST_STALL_SECONDS");
    const long n = v != nullptr ? std::strtol(v, nullptr, 10) : 0;
    // Text that is no number, zero or a negative number gives 0, which TransferStallLimit takes as
    // no override.
    return std::chrono::seconds(n > 0 ? n : 0);
  }();
  return limit;
}
#else
constexpr bool SkipWaits() { return false; }
constexpr std::chrono::seconds StallOverride() { return std::chrono::seconds(0); }
#endif

constexpr std::chrono::seconds kTransferStallLimit{120};

}  // namespace

bool WaitFor(std::chrono::milliseconds d, std::stop_token stop) {
  if (SkipWaits()) return !stop.stop_requested();
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lock(m);
  // The predicate stays false, so a spurious wake-up goes on waiting and only the time limit or a
  // stop ends it.
  return !cv.wait_for(lock, stop, d, [] { return false; }) && !stop.stop_requested();
}

std::chrono::seconds TransferStallLimit() {
  const auto test_limit = StallOverride();
  return test_limit.count() > 0 ? test_limit : kTransferStallLimit;
}

}  // namespace platform
