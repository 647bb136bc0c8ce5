#pragma once
// The temporary folder of every test: unit tests take the fixture
// (TempDirTest) or a TempDir of their own, end-to-end tests get one as the
// home of each run (VornEnv).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The folder joined with `rel`, as text.
  std::string Path(std::string_view rel) const;
  // Writes `content` to `rel` (its folders made as needed); the full path.
  std::string Write(std::string_view rel, std::string_view content) const;
  // The same, then the permission bits set to `mode` (0755 for a program).
  std::string Write(std::string_view rel, std::string_view content, unsigned mode) const;
  // Everything below the folder, as UTF-8 paths relative to it with "/"
  // between names, sorted.
  std::vector<std::string> Tree() const;

 private:
  std::filesystem::path path_;
};

// A test with a temporary folder of its own.
class TempDirTest : public ::testing::Test {
 protected:
  std::string Path(std::string_view rel) const { return tmp_.Path(rel); }
  std::string Write(std::string_view rel, std::string_view content) const { return tmp_.Write(rel, content); }
  std::string Write(std::string_view rel, std::string_view content, unsigned mode) const {
    return tmp_.Write(rel, content, mode);
  }

  TempDir tmp_;
};

// The whole content of a file ("" when it cannot be read).
std::string ReadFile(const std::filesystem::path& p);

// The permission bits of a path (0 when it does not exist).
unsigned FileMode(const std::filesystem::path& p);

}  // namespace testsupport
