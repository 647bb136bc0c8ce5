#pragma once
// Small text helpers every library shares: trimming, case and whole numbers
// read the same way wherever outside text comes in.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/trim.h"

namespace text {

// The words of `s`: the pieces between runs of Unicode white space
// (Blanks::Unicode). Nothing else separates or groups (quotes and backslashes are
// ordinary characters).
std::vector<std::string> Fields(std::string_view s);

// A-Z become a-z; every other byte stays.
std::string LowerASCII(std::string_view s);

// Lower-cases every character (not only ASCII); bytes that are not valid
// UTF-8 are kept as they are.
std::string LowerUnicode(std::string_view s);
// Upper-cases every character the same way.
std::string UpperUnicode(std::string_view s);

// Whether the two texts are equal under simple Unicode case folding ("Straße"
// and "STRASSE" are not: one character never matches two).
bool EqualFold(std::string_view a, std::string_view b);

// The words a boolean setting accepts from text: 1, t, T, TRUE, true, True and
// 0, f, F, FALSE, false, False.
std::optional<bool> ParseBoolWord(std::string_view s);

// Reads an integer from the start of the text: blanks skipped, optional sign,
// decimal digits; what follows the digits is ignored ("15s" gives 15).
// None without digits or beyond the 64-bit range.
std::optional<long long> ParseLeadingInt(std::string_view s);

// The whole text as a decimal integer with optional sign (no other characters).
std::optional<long long> ParseWholeInt(std::string_view s);

// Each element split at every ",", pieces trimmed (TrimSpace), empty pieces
// dropped; order and duplicates kept.
std::vector<std::string> SplitCommaValues(const std::vector<std::string>& list);

// A "/"-separated path in its shortest equivalent form, lexically: repeated
// "/" and "." elements go, ".." removes the element before it (kept at the
// front of a relative path, dropped at the root); an empty result is ".".
std::string CleanSlashPath(std::string_view p);

// The folder part of a "/"-separated path: everything before its last "/",
// cleaned ("." when there is no "/"; "/" for a file at the root).
std::string SlashPathDir(std::string_view p);

}  // namespace text
