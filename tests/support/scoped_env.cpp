#include "support/scoped_env.h"

#include <cstdlib>
#include <ctime>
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

}  // namespace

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
  tz_.emplace("TZ", zone);
  tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  tz_.reset();
  tzset();
}

}  // namespace testsupport
