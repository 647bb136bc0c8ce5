#pragma once
// Go-style double quoting (the %q of the error texts).
#include <string>
#include <string_view>

namespace text {

// `s` in double quotes: \a \b \f \n \r \t \v \\ \" escaped; other control
// characters and invalid UTF-8 bytes as \xNN; characters that are not
// printable (spaces other than the ASCII one, format, private-use and
// unassigned ones) as \uNNNN or \UNNNNNNNN; everything else as it is.
std::string Quote(std::string_view s);

}  // namespace text
