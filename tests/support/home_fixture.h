#pragma once
// A test whose HOME is a fresh temporary folder, for code that reads or
// writes ~/.vorn in this process.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>

#include "support/scoped_env.h"
#include "support/session_fixture.h"
#include "support/temp_dir.h"

namespace testsupport {

class TempHome : public ::testing::Test {
 protected:
  ~TempHome() override {
    while (!env_.empty()) env_.pop_back();  // latest first, so each old value comes back
  }

  // Sets an environment variable until the test ends.
  void SetEnv(const std::string& name, const std::string& value) { env_.emplace_back(name, value); }

  std::string Dir() const { return home_ + "/.vorn"; }
  std::string File() const { return Dir() + "/config.yaml"; }

  void WriteConfig(const std::string& text) const { WriteConfigFile(home_, text); }
  std::string ReadConfig() const { return ReadFile(File()); }
  static unsigned Mode(const std::string& path) { return FileMode(path); }

  ScopedHome scoped_home_;
  const std::string home_ = scoped_home_.path();

 private:
  std::deque<ScopedEnv> env_;
};

}  // namespace testsupport
