#include "platform/console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/utf16_windows.h"

namespace platform {
namespace {

// The console's output code page before SetConsoleUTF8 changed it; 0 until
// then, or when there is no console.
std::atomic<unsigned> g_startup_output_cp{0};

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// What the Ctrl-C handler needs to put the console back.
std::atomic<HANDLE> g_restore_handle{nullptr};
std::atomic<DWORD> g_restore_mode{0};

BOOL WINAPI RestoreConsoleMode(DWORD event) {
  if (HANDLE h = g_restore_handle.load(); h != nullptr) SetConsoleMode(h, g_restore_mode.load());
  // A Ctrl-C or Ctrl-Break ends the process with the code Windows' own
  // handler gives it; ended by the next handler instead, a Wine console
  // would report success (0). Closing the console ends it as usual.
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) ExitProcess(STATUS_CONTROL_C_EXIT);
  return FALSE;
}

// Turns echo off on a console input and puts its mode back when it goes out
// of scope, and also when Ctrl-C, Ctrl-Break or closing the window ends the
// process meanwhile.
class EchoOff {
 public:
  explicit EchoOff(HANDLE h) : h_(h) {
    if (!GetConsoleMode(h_, &saved_)) return;
    g_restore_mode = saved_;
    g_restore_handle = h_;
    handler_ = SetConsoleCtrlHandler(RestoreConsoleMode, TRUE) != 0;
    active_ = SetConsoleMode(h_, (saved_ & ~ENABLE_ECHO_INPUT) | ENABLE_LINE_INPUT) != 0;
  }
  ~EchoOff() {
    if (active_) SetConsoleMode(h_, saved_);
    if (handler_) SetConsoleCtrlHandler(RestoreConsoleMode, FALSE);
    g_restore_handle = nullptr;
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
  bool active() const { return active_; }

 private:
  HANDLE h_;
  DWORD saved_ = 0;
  bool handler_ = false;
  bool active_ = false;
};

}  // namespace

bool IsTerminal(int fd) {
  DWORD mode = 0;
  return GetConsoleMode(HandleOf(fd), &mode) != 0;
}

tl::expected<std::string, std::string> ReadPasswordLine(int fd) {
  const HANDLE h = HandleOf(fd);
  EchoOff guard(h);
  if (!guard.active()) return tl::unexpected(std::string("cannot turn off terminal echo"));
  // Read as wide characters: a console's byte reads follow its input code
  // page, which the user's system may not have let us set to UTF-8.
  std::string line;
  for (;;) {
    wchar_t buf[256];
    DWORD got = 0;
    if (!ReadConsoleW(h, buf, 256, &got, nullptr)) return tl::unexpected(std::string("read error"));
    if (got == 0) {
      if (!line.empty()) return line;
      return tl::unexpected(std::string("EOF"));
    }
    bool end = false;
    std::wstring part;
    for (DWORD i = 0; i < got; ++i) {
      if (buf[i] == L'\n') {
        end = true;
        break;
      }
      if (buf[i] != L'\r') part.push_back(buf[i]);
    }
    line += Utf8(part);
    if (end) return line;
  }
}

void SetConsoleUTF8() {
  // The program's own bytes pass through unchanged: no "\n" to "\r\n" on the
  // way out, nor back on the way in.
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
  _setmode(2, _O_BINARY);
  unsigned expected = 0;
  g_startup_output_cp.compare_exchange_strong(expected, GetConsoleOutputCP());
  // Output first, then input; a console that refuses keeps its code page.
  (void)SetConsoleOutputCP(CP_UTF8);
  (void)SetConsoleCP(CP_UTF8);
}

std::optional<bool> StartupCodePageAmbiguousWide() {
  switch (g_startup_output_cp.load()) {
    case 0: return std::nullopt;
    case 932:
    case 936:
    case 949:
    case 950:
    case 51932: return true;
    default: return false;
  }
}

}  // namespace platform
