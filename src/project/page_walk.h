#pragma once
// The bounds of a walk over every page of a list (the project, workflow and
// image lists): the pages it asks for and the records it keeps. Whatever
// count a server reports, a walk ends, and past a bound it fails rather
// than give a listing that looks complete.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "jsonv/value.h"
#include "project/record_page.h"

namespace project {

// Most pages one walk asks for, its first page included.
inline constexpr int64_t kMaxWalkPages = 1000;
// Most records one walk keeps.
inline constexpr size_t kMaxWalkRecords = 1000000;
// Most memory the records one walk keeps may take, as counted by the walk.
inline constexpr size_t kMaxWalkBytes = size_t{256} << 20;

// What a decoded JSON value takes in memory as a walk counts it: each value
// and each member name, and the bytes of every text, name and number
// literal in it.
size_t ValueBytes(const jsonv::Value& v);

class WalkBudget {
 public:
  // `pages` more pages, before they are asked for: "too many pages: more
  // than 1000 in one listing" when they would make more than kMaxWalkPages.
  tl::expected<void, std::string> Ask(int64_t pages = 1);
  // A record kept, of `bytes` in memory: "too many records: more than
  // 1000000 in one listing", or "too large: the records of one listing take
  // more than 256 MiB", past the bounds.
  tl::expected<void, std::string> Keep(size_t bytes);
  // Every record of a page of decoded records kept.
  tl::expected<void, std::string> Keep(const jsonv::Array& records);

 private:
  int64_t pages_ = 0;
  size_t records_ = 0;
  size_t bytes_ = 0;
};

// The pages of a list of `total` records, `page_size` a page (0 or less
// counts as 20); none for a total of 0 or less.
int64_t PageCount(int64_t total, int64_t page_size);

// One page of a list by its number.
using PageFetch = std::function<tl::expected<RecordPage, codes::Error>(int64_t page)>;

// Pages `first` to `last`, one after another: their records in order. The
// pages and records count toward `budget`: more pages than it allows fail
// before any is asked for. The first failure ends the walk; a bound passed
// is a plain error.
tl::expected<jsonv::Array, codes::Error> WalkPages(int64_t first, int64_t last, WalkBudget& budget,
                                                   const PageFetch& fetch);

}  // namespace project
