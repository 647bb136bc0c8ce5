/*
 * Gives each test its own HOME under /tmp, then restores the environment and deletes the
 * directory. The environment belongs to the whole process, so such tests cannot share it with
 * threads that read HOME.
 */
#pragma once
// A throw-away home directory for tests that read or write ~/.vorn.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

class TempHome : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* h = getenv("HOME")) old_home_ = h;
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
    char tmpl[] = "/tmp/vorn-config-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    home_ = tmpl;
    setenv("HOME", home_.c_str(), 1);
  }
  void TearDown() override {
    for (const auto& name : env_set_) unsetenv(name.c_str());
    // Without an earlier HOME the variable is removed, since an empty value is not the same as
    // none.
    if (old_home_) setenv("HOME", old_home_->c_str(), 1);
    else unsetenv("HOME");
    std::error_code ec;
    // A test may have taken permissions away, which would stop the removal.
    std::filesystem::permissions(home_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(home_, ec);
  }

  void SetEnv(const std::string& name, const std::string& value) {
    setenv(name.c_str(), value.c_str(), 1);
    env_set_.push_back(name);
  }

  std::string Dir() const { return home_ + "/.vorn"; }
  std::string File() const { return Dir() + "/config.yaml"; }

  void WriteConfig(const std::string& text) {
    std::filesystem::create_directories(Dir());
    std::ofstream(File(), std::ios::binary) << text;
  }
  std::string ReadConfig() const {
    std::ifstream in(File(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static unsigned Mode(const std::string& path) {
    struct stat st {};
    // Zero stands for a path that cannot be examined.
    if (stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
  }

  std::string home_;

 private:
  std::optional<std::string> old_home_;
  std::vector<std::string> env_set_;
};
