#include "platform/command_line_windows.h"

#include "platform/utf16_windows.h"

namespace platform {
namespace {

// Inside double quotes, backslashes count only before a double quote, so
// those are doubled and the quote escaped.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

}  // namespace

std::wstring WindowsCommandLine(const std::string& program, const std::vector<std::string>& args) {
  std::wstring line;
  AppendQuoted(line, Utf16(program));
  for (const auto& a : args) {
    line += L' ';
    AppendQuoted(line, Utf16(a));
  }
  return line;
}

}  // namespace platform
