#include "platform/console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "platform/console_stream.h"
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

// Writes text to a console as wide characters, which show right whatever
// its code page; anything else that takes bytes gets them unchanged.
bool WriteToConsole(HANDLE h, std::string_view text) {
  const std::wstring wide = Utf16(text);
  // A few thousand characters a call: older consoles refuse large writes.
  constexpr size_t kMost = 8192;
  for (size_t at = 0; at < wide.size();) {
    size_t n = std::min(kMost, wide.size() - at);
    if (at + n < wide.size() && IS_HIGH_SURROGATE(wide[at + n - 1])) --n;  // a pair stays together
    DWORD written = 0;
    if (!WriteConsoleW(h, wide.data() + at, static_cast<DWORD>(n), &written, nullptr) || written == 0) {
      // Not a console after all (or it refused): the bytes as they are.
      if (at != 0) return false;
      DWORD done = 0;
      return WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) && done == text.size();
    }
    at += written;
  }
  return true;
}

// Standard output and error on a console go through a ConsoleStreamBuf: the
// MinGW C runtime writes an unbuffered console stream a byte at a time, and a
// console then draws each byte of a UTF-8 character as a replacement mark.
// The buffers are never freed (the streams are flushed once more after the
// static objects are gone); an exit handler, run before that, writes what
// they still keep.
ConsoleStreamBuf* g_console_bufs[2] = {nullptr, nullptr};

void WritePendingAtExit() {
  for (ConsoleStreamBuf* buf : g_console_bufs) {
    if (buf != nullptr) buf->WritePending();
  }
}

void WriteWholeCharacters(std::ostream& stream, int fd) {
  if (!IsTerminal(fd)) return;
  const HANDLE h = HandleOf(fd);
  auto* buf = new ConsoleStreamBuf([h](std::string_view text) { return WriteToConsole(h, text); });
  g_console_bufs[fd - 1] = buf;
  stream.rdbuf(buf);
}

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
  if (g_console_bufs[0] == nullptr && g_console_bufs[1] == nullptr) {
    WriteWholeCharacters(std::cout, 1);
    WriteWholeCharacters(std::cerr, 2);
    if (g_console_bufs[0] != nullptr || g_console_bufs[1] != nullptr) std::atexit(WritePendingAtExit);
  }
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
