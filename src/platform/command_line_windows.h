#pragma once
// The command line of a Windows program (Windows builds only): the program
// and its arguments each quoted so that CommandLineToArgvW, and the C
// runtime's start-up code, read them back unchanged.
#include <string>
#include <vector>

namespace platform {

std::wstring WindowsCommandLine(const std::string& program, const std::vector<std::string>& args);

}  // namespace platform
