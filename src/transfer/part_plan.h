#pragma once
// How a file is cut into the parts of a multipart upload.
#include <cstdint>
#include <string>
#include <vector>

#include <tl/expected.hpp>

namespace transfer {

struct PartSlice {
  int number = 0;  // from 1
  int64_t offset = 0;
  int64_t size = 0;
};

// The object store takes at most this many parts per upload.
inline constexpr int64_t kMaxParts = 10000;

// Parts of `part_size` bytes from the start of the file, the last one holding
// the rest; an empty file is one empty part. Fails on a part size below 1 and
// on a file that would need more than kMaxParts parts.
tl::expected<std::vector<PartSlice>, std::string> PlanParts(int64_t file_size, int64_t part_size);

}  // namespace transfer
