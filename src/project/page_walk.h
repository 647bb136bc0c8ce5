#pragma once
// The bounds of a walk over every page of a list (the project, workflow and
// image lists): the pages it asks for, the records it keeps and the memory
// its rows take. Whatever count a server reports, a walk ends, and past a
// bound it fails rather than give a listing that looks complete.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <tl/expected.hpp>

#include "client/client.h"
#include "codes/cli_error.h"
#include "jsonv/value.h"
#include "project/record_page.h"

namespace project {

// Most pages one walk asks for, its first page included.
inline constexpr int64_t kMaxWalkPages = 1000;
// Most records one walk keeps.
inline constexpr size_t kMaxWalkRecords = 1000000;
// Most memory the rows of one listing may take, with what they look up. A
// walk keeps rows, never the decoded records.
inline constexpr size_t kMaxWalkBytes = size_t{160} << 20;
// Most bytes of one answer a walk reads after its first page, and most JSON
// values of what it holds decoded at once. What a page takes once decoded
// grows with its values far more than with its bytes (a member named with
// 16 characters takes over 100 bytes, more while its object grows), so its
// values are bounded beside its bytes. A page read as it arrives is made
// into rows record by record: each record, and the rest of the answer
// beside the list, holds at most kMaxWalkAnswerValues, while the rows
// count toward kMaxWalkBytes as they are made; so honest pages of any
// shape list up to the byte bound. A page that must be decoded whole (a
// number only the library reader takes, a repeated member name, a name in
// other letter case) holds at most kMaxWalkAnswerValues in all. The most
// memory either way, one such value beside rows at their bound, leaves the
// program within 512 MiB.
inline constexpr size_t kMaxWalkAnswerBytes = size_t{48} << 20;
inline constexpr size_t kMaxWalkAnswerValues = 1000000;
inline constexpr client::AnswerBounds kLaterPageBounds{kMaxWalkAnswerBytes, kMaxWalkAnswerValues,
                                                       kMaxWalkAnswerValues};

class WalkBudget {
 public:
  // `pages` more pages, before they are asked for: "too many pages: more
  // than 1000 in one listing" when they would make more than kMaxWalkPages.
  tl::expected<void, std::string> Ask(int64_t pages = 1);
  // `records` more records kept: "too many records: more than 1000000 in
  // one listing" past kMaxWalkRecords.
  tl::expected<void, std::string> Keep(size_t records);
  // `records` kept no longer (a page read again from its start).
  void Release(size_t records) { records_ -= records < records_ ? records : records_; }
  // What the listing's rows take now, in bytes: "too large: the records of
  // one listing take more than 160 MiB" past kMaxWalkBytes.
  static tl::expected<void, std::string> Hold(size_t bytes);

 private:
  int64_t pages_ = 0;
  size_t records_ = 0;
};

// The pages of a list of `total` records, `page_size` a page (0 or less
// counts as 20); none for a total of 0 or less.
int64_t PageCount(int64_t total, int64_t page_size);

// What a listing keeps of some records (its rows), the records then let go
// of; a failure (a bound passed) ends the walk.
using KeepPage = std::function<tl::expected<void, std::string>(jsonv::Array&& records)>;

// How a listing keeps records: `keep` makes them rows; `rows` counts the
// rows it holds and `drop_to` lets go of those past a count, when a page is
// read again from its start.
struct PageKeeper {
  KeepPage keep;
  std::function<size_t()> rows;
  std::function<void(size_t)> drop_to;
};

// One record, handed over as it is read.
using TakeRecord = client::ListReader::Each;
// One page of a list by its number, its records handed to `take` as they
// are read; `restart` comes before the page is read again from its start.
using PageFetch = std::function<tl::expected<void, codes::Error>(int64_t page, const TakeRecord& take,
                                                                 const std::function<void()>& restart)>;

// Pages `first` to `last`, one after another, each record handed to
// `keeper` as it is read. The pages and records count toward `budget`: more
// pages than it allows fail before any is asked for, a record past the most
// records before it is kept. The first failure ends the walk; a bound passed
// is a plain error, before the failure to read the page that it makes.
tl::expected<void, codes::Error> WalkPages(int64_t first, int64_t last, WalkBudget& budget, const PageFetch& fetch,
                                           const PageKeeper& keeper);

// GET one page after the first of a walk (module `module`, domain headers,
// idempotent), an answer within kLaterPageBounds of the shape `shape`, its
// records handed to `take` as they are read (RecordPageReader). A failed
// request is the client's CLI error; an undecodable answer the plain error
// "<prefix>: <reason>".
tl::expected<void, codes::Error> FetchLaterPage(client::Client& c, const std::string& module,
                                                const ListRequest& req, const PageShape& shape,
                                                std::string_view prefix, const TakeRecord& take,
                                                const std::function<void()>& restart);

}  // namespace project
