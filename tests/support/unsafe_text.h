#pragma once
// Checks what vorn showed on a terminal for anything that could drive it.
#include <string>

namespace testsupport {

// The first thing in `s` that could drive a terminal or disguise text: a
// control byte other than tab and line feed, DEL, an escape that is not one
// of vorn's own colour codes, a C1 control or a bidirectional override.
// Empty when there is none.
std::string Unsafe(const std::string& s);

}  // namespace testsupport
