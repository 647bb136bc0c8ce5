#pragma once
// Settings of this test process's environment for one scope: a variable, the
// time zone, the home folder.
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace testsupport {

// Sets (or unsets, with nullopt) an environment variable; the old value comes
// back when the object goes away.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// The time zone the tests fix (UTC+8 today, and every run of vorn that an
// end-to-end test starts gets it too).
inline constexpr const char* kTestTimeZone = "Asia/Shanghai";

// `zone` in the form the C runtime reads from TZ: the zone itself, on
// Windows its POSIX form ("CST-8", "EST5EDT").
std::string RuntimeTimeZone(const std::string& zone);
// `zone` in the POSIX form that Windows' C runtime reads, on any system (for
// a Windows program started from Linux).
std::string WindowsTimeZone(const std::string& zone);

// Fixes the local time zone of this process (TZ and tzset), kTestTimeZone
// unless another is named ("UTC0"; "CST-8" for UTC+8 at every date, since
// Asia/Shanghai keeps local mean time before 1901); the old one comes back
// when the object goes away.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const std::string& zone = kTestTimeZone);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<ScopedEnv> tz_;
};

// The variable that names the home folder: HOME, on Windows USERPROFILE.
#ifdef _WIN32
inline constexpr const char* kHomeVariable = "USERPROFILE";
#else
inline constexpr const char* kHomeVariable = "HOME";
#endif

// A fresh temporary folder as the home folder for one scope.
class ScopedHome {
 public:
  ScopedHome() : env_(kHomeVariable, dir_.path().string()) {}
  const TempDir& dir() const { return dir_; }
  std::string path() const { return dir_.path().string(); }

 private:
  TempDir dir_;
  ScopedEnv env_;
};

}  // namespace testsupport
