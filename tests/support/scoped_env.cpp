#include "support/scoped_env.h"

#include <cstdlib>
#include <ctime>
#include <utility>

namespace testsupport {

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  if (value) {
    ::setenv(name_.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    ::setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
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
