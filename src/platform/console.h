#pragma once
// The terminal under standard input: whether there is one, reading a secret
// line without echo, and the console code page (Windows only; a no-op here).
#include <cstdio>
#include <istream>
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

// Sets the console output code page to UTF-8 where the system has one.
void SetConsoleUTF8();

}  // namespace platform
