#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace fs = std::filesystem;

TempDir::TempDir() {
#ifdef _WIN32
  // No mkdtemp: names are tried until one is new.
  static std::random_device seed;
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const fs::path p = fs::temp_directory_path() / ("vorn-test-" + std::to_string(seed()));
    std::error_code ec;
    if (fs::create_directory(p, ec)) path_ = p;
  }
  if (path_.empty()) throw std::runtime_error("no new temporary folder");
#else
  std::string tmpl = (fs::temp_directory_path() / "vorn-test-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
#endif
}

TempDir::~TempDir() {
  std::error_code ec;
  // Files a test left read-only must still go.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

namespace {

// Paths to and from UTF-8 text: the narrow form of a path is not UTF-8 on
// Windows (each byte there becomes a character of its own).
fs::path PathOf(std::string_view utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }
std::string TextOf(const fs::path& p) {
  const std::u8string u8 = p.u8string();
  return std::string(u8.begin(), u8.end());
}

}  // namespace

std::string TempDir::Path(std::string_view rel) const { return TextOf(path_ / PathOf(rel)); }

std::string TempDir::Write(std::string_view rel, std::string_view content) const {
  fs::path p = path_ / PathOf(rel);
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  std::ofstream(p, std::ios::binary | std::ios::trunc) << content;
  return TextOf(p);
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string TempDir::Write(std::string_view rel, std::string_view content, unsigned mode) const {
  const std::string p = Write(rel, content);
  fs::permissions(PathOf(p), static_cast<fs::perms>(mode));
  return p;
}

unsigned FileMode(const fs::path& p) {
  std::error_code ec;
  const fs::file_status st = fs::status(p, ec);
  if (ec || !fs::exists(st)) return 0;
  return static_cast<unsigned>(st.permissions() & fs::perms::mask);
}

}  // namespace testsupport
