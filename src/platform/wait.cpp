#include "platform/wait.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string_view>

namespace platform {
namespace {

#ifdef VORN_TEST_HOOKS
bool SkipWaits() {
  static const bool skip = [] {
    const char* v = std::getenv("VORN_TEST_NO_WAIT");
    return v != nullptr && std::string_view(v) == "1";
  }();
  return skip;
}
#else
constexpr bool SkipWaits() { return false; }
#endif

}  // namespace

bool WaitFor(std::chrono::milliseconds d, std::stop_token stop) {
  if (SkipWaits()) return !stop.stop_requested();
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lock(m);
  return !cv.wait_for(lock, stop, d, [] { return false; }) && !stop.stop_requested();
}

}  // namespace platform
