#include "support/scoped_env.h"

#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>

namespace testsupport {
namespace {

void Set(const std::string& name, const std::string& value) {
#ifdef _WIN32
  ::_putenv_s(name.c_str(), value.c_str());
#else
  ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

void Unset(const std::string& name) {
#ifdef _WIN32
  ::_putenv_s(name.c_str(), "");  // an empty value removes the variable
#else
  ::unsetenv(name.c_str());
#endif
}

// Reads TZ into the C runtime. On Windows a TZ in the POSIX form has no
// daylight saving bias of its own: the runtime keeps the one of the zone it
// read last, and that is 0 after the system's zone had no daylight saving
// time (TZ unset, on a UTC machine), so that "EST5EDT" would never move its
// clocks. Its daylight saving time is always an hour ahead.
void ReadTimeZone() {
  tzset();
#ifdef _WIN32
  if (_daylight != 0 && std::getenv("TZ") != nullptr) _dstbias = -3600;
#endif
}

}  // namespace

// The C runtime of Windows reads TZ only in the POSIX form "EST5EDT" (and
// applies the United States' daylight saving rules to every zone that has
// one): the zones the tests name, in that form.
std::string WindowsTimeZone(const std::string& zone) {
  if (zone == "Asia/Shanghai") return "CST-8";
  if (zone == "America/New_York") return "EST5EDT";
  return zone;
}

std::string RuntimeTimeZone(const std::string& zone) {
#ifdef _WIN32
  return WindowsTimeZone(zone);
#else
  return zone;
#endif
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  if (value) {
    Set(name_, *value);
  } else {
    Unset(name_);
  }
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    Set(name_, *old_);
  } else {
    Unset(name_);
  }
}

ScopedTimeZone::ScopedTimeZone(const std::string& zone) {
  tz_.emplace("TZ", RuntimeTimeZone(zone));
  ReadTimeZone();
}

ScopedTimeZone::~ScopedTimeZone() {
  tz_.reset();
  ReadTimeZone();
}

}  // namespace testsupport
