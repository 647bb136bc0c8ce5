/*
 * Cuts a file of known size into consecutive numbered slices, refusing sizes that make no sense or
 * need too many parts.
 */
#include "transfer/part_plan.h"

#include <algorithm>

namespace transfer {

tl::expected<std::vector<PartSlice>, std::string> PlanParts(int64_t file_size, int64_t part_size) {
  if (part_size < 1) return tl::unexpected("part size " + std::to_string(part_size) + " is below 1 byte");
  if (file_size < 0) return tl::unexpected("file size " + std::to_string(file_size) + " is negative");
  // Rounds up without the overflow that file_size + part_size - 1 could cause: 10 bytes in parts
  // of 4 give 9 / 4 + 1 = 3 parts, sized 4, 4 and 2.
  const int64_t count = file_size == 0 ? 1 : (file_size - 1) / part_size + 1;
  if (count > kMaxParts) {
    return tl::unexpected("a file of " + std::to_string(file_size) + " bytes needs " + std::to_string(count) +
                          " parts of " + std::to_string(part_size) + " bytes; the store takes at most " +
                          std::to_string(kMaxParts));
  }
  std::vector<PartSlice> parts;
  parts.reserve(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) {
    const int64_t offset = i * part_size;
    parts.push_back({static_cast<int>(i + 1), offset, std::min(part_size, file_size - offset)});
  }
  return parts;
}

}  // namespace transfer
