#pragma once
// The system's words for an error number.
#include <string>

namespace platform {

// The system's description of an errno value, starting in lower case
// ("no such file or directory").
std::string SysErrorText(int errnum);

}  // namespace platform
