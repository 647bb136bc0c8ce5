#pragma once
// Timestamps of history rows: RFC 3339 in local time with whole seconds.
#include <ctime>
#include <optional>
#include <string>

namespace history {

// "2006-01-02T15:04:05+08:00" for the instant in the local zone; "Z" in
// place of a zero offset.
std::string FormatLocal(std::time_t t);

// A complete RFC 3339 timestamp ("2026-01-02T03:04:05Z", "...+05:30",
// optionally with a fraction of a second, which is dropped) written as
// FormatLocal would write the same instant; nullopt for any other text.
std::optional<std::string> RFC3339ToLocal(const std::string& text);

}  // namespace history
