/*
 * Judges names by Windows' rules from their text alone, without asking the file system, so the
 * answers are the same on every host.
 */
#include "platform/file_names.h"

#include <algorithm>
#include <array>
#include <string>

namespace platform {

bool IsWindowsDeviceName(std::string_view name) {
  // The first dot ends the stem: "NUL.tar.gz" gives "NUL", and "con .txt" gives "con" once the
  // blank is cut.
  std::string stem(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  static constexpr std::array<std::string_view, 6> kFixed = {"con", "prn", "aux", "nul", "conin$", "conout$"};
  if (std::find(kFixed.begin(), kFixed.end(), stem) != kFixed.end()) return true;
  if (!stem.starts_with("com") && !stem.starts_with("lpt")) return false;
  // Both prefixes are three bytes long. "com" leaves nothing and "com10" two digits, so neither
  // matches; a superscript is two bytes in UTF-8 and is compared as a string.
  const std::string_view digit = std::string_view(stem).substr(3);
  static constexpr std::array<std::string_view, 3> kSuperscripts = {"\u00b9", "\u00b2", "\u00b3"};
  return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') ||
         std::find(kSuperscripts.begin(), kSuperscripts.end(), digit) != kSuperscripts.end();
}

bool IsWindowsDeviceElement(std::string_view element) {
  // "con:" becomes "con", while "con::" stays whole and matches no device.
  if (element.ends_with(':') && !element.ends_with("::")) element.remove_suffix(1);
  return IsWindowsDeviceName(element);
}

bool WindowsDropsNameEnd(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.back() == '.' || name.back() == ' ';
}

bool HasWindowsRefusedChar(std::string_view name) { return name.find_first_of(":?*<>\"|") != std::string_view::npos; }

std::string_view WindowsLastElement(std::string_view path) {
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  // "C:out" gives "out"; a path of separators alone gives an empty name.
  const size_t cut = path.find_last_of("/\\:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace platform
