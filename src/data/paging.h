#pragma once
// Page and page size as the data and table commands use them.
#include <cstdint>

namespace data {

inline constexpr int64_t kMaxPageSize = 200;
inline constexpr int64_t kDefaultPageSize = 20;

// A page below 1 is 1; a size below 1 is 20, above 200 is 200.
inline int64_t ClampPage(int64_t page) { return page < 1 ? 1 : page; }
inline int64_t ClampPageSize(int64_t size) {
  if (size < 1) return kDefaultPageSize;
  return size > kMaxPageSize ? kMaxPageSize : size;
}

}  // namespace data
