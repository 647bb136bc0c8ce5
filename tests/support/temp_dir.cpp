/*
 * Gives a test its own folder and the helpers to fill and inspect it. TempDir creates the folder
 * on construction, throwing when it cannot, and removes it on destruction; relative names pass
 * through Utf8Path on the way in and PathText on the way out.
 */
#include "support/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/path_text.h"

namespace testsupport {

namespace fs = std::filesystem;

TempDir::TempDir() {
#ifdef _WIN32
  // No mkdtemp: names are tried until one is new.
  static std::random_device seed;
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const fs::path p = fs::temp_directory_path() / ("vorn-test-" + std::to_string(seed()));
    std::error_code ec;
    // A name already taken makes create_directory return false, and the next attempt draws another
    // number.
    if (fs::create_directory(p, ec)) path_ = p;
  }
  if (path_.empty()) throw std::runtime_error("no new temporary folder");
#else
  std::string tmpl = (fs::temp_directory_path() / "vorn-test-XXXXXX").string();
  // mkdtemp overwrites the six X characters in place, so tmpl holds the real name afterwards.
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
#endif
}

TempDir::~TempDir() {
  // The error code keeps these calls from throwing on filesystem errors, which in a destructor
  // would end the test program.
  std::error_code ec;
  // Files a test left read-only must still go.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

// Paths to and from UTF-8 text: the narrow form of a path is not UTF-8 on
// Windows (each byte there becomes a character of its own).
using platform::PathText;
using platform::Utf8Path;

std::string TempDir::Path(std::string_view rel) const { return PathText(path_ / Utf8Path(rel)); }

std::string TempDir::Write(std::string_view rel, std::string_view content) const {
  fs::path p = path_ / Utf8Path(rel);
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  // Binary mode keeps "\n" as it is on Windows, so the file holds exactly the given bytes.
  std::ofstream(p, std::ios::binary | std::ios::trunc) << content;
  return PathText(p);
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string TempDir::Write(std::string_view rel, std::string_view content, unsigned mode) const {
  const std::string p = Write(rel, content);
  // The mode is set after writing, so a read-only one such as 0444 does not block the write.
  fs::permissions(Utf8Path(p), static_cast<fs::perms>(mode));
  return p;
}

std::vector<std::string> TempDir::Tree() const {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(path_)) {
    std::string rel = PathText(e.path().lexically_relative(path_));
#ifdef _WIN32
    std::replace(rel.begin(), rel.end(), '\\', '/');
#endif
    out.push_back(std::move(rel));
  }
  // Directory iteration has no fixed order; sorting lets tests compare the whole list, in which
  // folders appear as well as files.
  std::sort(out.begin(), out.end());
  return out;
}

unsigned FileMode(const fs::path& p) {
  std::error_code ec;
  const fs::file_status st = fs::status(p, ec);
  if (ec || !fs::exists(st)) return 0;
  return static_cast<unsigned>(st.permissions() & fs::perms::mask);
}

}  // namespace testsupport
