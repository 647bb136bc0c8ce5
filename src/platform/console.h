#pragma once
// The terminal under standard input: whether there is one, reading a secret
// line without echo, and the console code page (Windows only; a no-op here).
#include <cstdio>
#include <istream>
#include <optional>
#include <string>

#include <tl/expected.hpp>

namespace platform {

// Whether the descriptor is a terminal (the console-mode query succeeds).
bool IsTerminal(int fd);

// One line from the terminal on `fd` with echo turned off; the terminal's
// settings are restored on every way out: when reading fails, and when
// SIGINT or SIGTERM ends the process during the read (the signal then ends
// it as it would have). The line feed is not part of the result; carriage
// returns are dropped.
tl::expected<std::string, std::string> ReadPasswordLine(int fd);

// One line from a byte stream: a line feed ends it (not kept), carriage
// returns are dropped wherever they stand. A stream that ends after at least
// one kept byte gives the bytes so far; one that ends with none, or any read
// failure, is an error.
tl::expected<std::string, std::string> ReadLineFromFd(int fd);

// Sets the console's output code page and then its input code page to UTF-8
// where the system has them (failures are ignored), noting the output code
// page it found first; standard output and error that are a console are then
// written whole characters at a time (see console_stream.h). Called once at
// start-up, before anything is written.
void SetConsoleUTF8();

// Whether East-Asian ambiguous-width characters are wide by the console's
// output code page at start-up (932, 936, 949, 950 or 51932); nothing where
// the system has no code pages or there was no console.
std::optional<bool> StartupCodePageAmbiguousWide();

}  // namespace platform
