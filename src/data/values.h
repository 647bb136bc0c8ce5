#pragma once
// Small pure helpers that turn what a user types into query values, and byte
// counts back into short text. Errors are plain messages; callers pick codes.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "jsonv/value.h"

namespace data {

// "a, ,b," gives {"a", "b"}: split at commas, trimmed, empty pieces dropped.
std::vector<std::string> FilterValues(std::string_view raw);

// "*" → ".*", "?" → ".", other characters with regular-expression
// metacharacters escaped; a pattern without "*" and "?" is returned as is.
// Bytes that are not UTF-8 become U+FFFD. No anchors.
std::string WildcardToRegex(std::string_view pattern);

// No values: nothing; one: that text under key_single; several: the list
// under key_list.
void ProcessExclusiveOption(jsonv::Object& payload, const std::vector<std::string>& vals,
                            const std::string& key_single, const std::string& key_list);

// Splits option at every sep: the first piece (trimmed) under key_first; the
// second (trimmed) under key_second only when there are exactly two pieces.
void ProcessCoexistentOption(jsonv::Object& payload, std::string_view option, const std::string& key_first,
                             const std::string& key_second, std::string_view sep);

// "2024-01-01", "2024/01/01~2024/12/31", "2024-01-01~", "~": start gets
// " 00:00:00", end " 23:59:59"; open ends stay empty.
struct TimeRange {
  std::string start;
  std::string end;
};
tl::expected<TimeRange, std::string> ParseTimeRange(std::string_view s);

// "100M", "1.5 kb", "-100M" (the sign is dropped) → bytes, rounded half away
// from zero. Sizes past the signed 64-bit range fail ("size %q out of range").
tl::expected<int64_t, std::string> HumanReadableToBytes(std::string_view s);

// 0 → "0B", 1536 → "1.50K", 2^40 → "1.00T"; two decimals rounded to nearest
// with exact ties to the even digit (1152 → "1.12K") on every platform.
std::string BytesToHumanReadable(int64_t n);
// The same text (the workflow file listings use this name).
inline std::string FormatSize(int64_t n) { return BytesToHumanReadable(n); }

}  // namespace data
