#pragma once
// The login time as users see it: local wall-clock time.
#include <string>
#include <string_view>

namespace config {

// Trims blanks; "" stays ""; local "YYYY-MM-DD HH:MM:SS" is kept as it is;
// RFC 3339 becomes local time written "YYYY-MM-DD HH:MM:SS"; anything else
// is returned trimmed.
std::string NormalizeLoginTime(std::string_view text);

}  // namespace config
