#pragma once
// Regular-expression matchers that read a pattern the same way on every
// system (the standard library's syntax): googletest's own fall back to a
// reduced syntax on Windows, without brackets or counts.
#include <gmock/gmock.h>

#include <regex>
#include <string>

namespace testsupport {

// The whole text matches `pattern`.
MATCHER_P(MatchesRegex, pattern, "matches regular expression \"" + std::string(pattern) + "\"") {
  return std::regex_match(std::string(arg), std::regex(std::string(pattern)));
}

// Some part of the text matches `pattern`.
MATCHER_P(ContainsRegex, pattern, "contains regular expression \"" + std::string(pattern) + "\"") {
  return std::regex_search(std::string(arg), std::regex(std::string(pattern)));
}

}  // namespace testsupport
