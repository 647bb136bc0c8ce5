/*
 * Reads the profile folder through the wide-character environment and returns it as UTF-8.
 */
#include <cstdlib>

#include "platform/home.h"
#include "platform/utf16_windows.h"

namespace platform {

std::string HomeFolder() {
  const wchar_t* home = _wgetenv(L"USERPROFILE");
  return home != nullptr ? Utf8(home) : "";
}

}  // namespace platform
