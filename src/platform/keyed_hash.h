#pragma once
// A hash of outside text (names in an answer, a workbook, an input table)
// under a key drawn at random once per process, for the hash tables keyed by
// such text: without the key no one can choose names that share a bucket.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// SipHash-1-3 of `bytes` under the process's key.
uint64_t KeyedHash(std::string_view bytes);
// The same for a number read from outside (a style or format id).
uint64_t KeyedHash(uint64_t value);

// For std::unordered_map/set keyed by text: transparent, so a look-up by
// std::string_view makes no string.
struct KeyedTextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return static_cast<size_t>(KeyedHash(s)); }
  size_t operator()(const std::string& s) const { return static_cast<size_t>(KeyedHash(std::string_view(s))); }
  size_t operator()(const char* s) const { return static_cast<size_t>(KeyedHash(std::string_view(s))); }
};

// For std::unordered_map/set keyed by a number read from outside.
struct KeyedIntHash {
  size_t operator()(uint64_t v) const { return static_cast<size_t>(KeyedHash(v)); }
};

}  // namespace platform
