// Starts a program with some environment variables set, for tests that drive
// a Windows program from the Linux side. Wine hands a program the Linux
// environment, but puts its own USERPROFILE, TEMP and TMP in place of the
// caller's: a test that gives vorn.exe its own profile folder starts it
// through this.
//
//   with_env.exe [--echo-after] NAME=VALUE... -- PROGRAM [ARG...]
//
// The program shares this console and its standard handles. A Ctrl-C typed
// at the console reaches both: this launcher lets the program decide, waits
// for it and exits with its exit code (125 when it cannot be started).
// --echo-after: once the program has ended, writes "with_env> echo on" (or
// "off") by the console's input mode, which the program has left for the
// next one reading from the console.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/command_line_windows.h"
#include "platform/utf16_windows.h"

namespace {

BOOL WINAPI LeaveItToTheProgram(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  int i = 1;
  const bool echo_after = argc > 1 && std::string(argv[1]) == "--echo-after";
  if (echo_after) ++i;
  for (; i < argc && std::string(argv[i]) != "--"; ++i) {
    const std::string setting = argv[i];
    const size_t eq = setting.find('=');
    if (eq == std::string::npos || eq == 0) return 125;
    SetEnvironmentVariableW(platform::Utf16(setting.substr(0, eq)).c_str(),
                            platform::Utf16(setting.substr(eq + 1)).c_str());
  }
  if (i + 1 >= argc) return 125;
  const std::string program = argv[i + 1];
  const std::vector<std::string> args(argv + i + 2, argv + argc);
  std::wstring command_line = platform::WindowsCommandLine(program, args);

  // A handler, not SetConsoleCtrlHandler(nullptr, TRUE): that would be
  // inherited, and the program would never see the Ctrl-C.
  SetConsoleCtrlHandler(LeaveItToTheProgram, TRUE);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(platform::Utf16(program).c_str(), command_line.data(), nullptr, nullptr, TRUE, 0,
                      nullptr, nullptr, &si, &pi)) {
    return 125;
  }
  CloseHandle(pi.hThread);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 125;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  if (echo_after) {
    DWORD mode = 0;
    const bool echo = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) && (mode & ENABLE_ECHO_INPUT) != 0;
    const std::string line = std::string("with_env> echo ") + (echo ? "on" : "off") + "\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  }
  return static_cast<int>(code);
}
