/*
 * Cuts a remote name down to its last segment, refuses what cannot serve as a file name under the
 * given rules, and builds the key that tells whether two local paths mean the same file.
 */
#include "transfer/local_name.h"

#include "params/local_target.h"
#include "text/text_util.h"
#include "text/utf8.h"

namespace transfer {
namespace {

bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

}  // namespace

tl::expected<std::string, std::string> LocalFileName(std::string_view remote_name, NameRules rules) {
  const size_t cut = remote_name.find_last_of("/\\");
  const std::string_view name = cut == std::string_view::npos ? remote_name : remote_name.substr(cut + 1);
  const auto refuse = [&] { return tl::unexpected(params::InvalidLocalNameText(remote_name)); };
  if (name.empty() || name == "." || name == "..") return refuse();
  for (size_t i = 0; i < name.size();) {
    size_t len = 0;
    const char32_t cp = text::DecodeRune(name, i, &len);
    // Tests decoded characters, not bytes: "À" is C3 80 in UTF-8, and its second byte alone would
    // look like a control character. Bytes that do not decode are let through.
    if (!text::InvalidRune(cp, len) && IsControl(cp)) return refuse();
    i += len;
  }
  if (rules == NameRules::Windows && (platform::HasWindowsRefusedChar(name) || platform::WindowsDropsNameEnd(name) ||
                                      platform::IsWindowsDeviceName(name))) {
    return refuse();
  }
  return std::string(name);
}

std::string SameFileKey(const std::string& path, NameRules rules) {
  return rules == NameRules::Windows ? text::LowerUnicode(path) : path;
}

}  // namespace transfer
