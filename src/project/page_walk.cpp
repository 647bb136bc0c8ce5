#include "project/page_walk.h"

#include "codes/try.h"

namespace project {

tl::expected<void, std::string> WalkBudget::Ask(int64_t pages) {
  if (pages <= 0) return {};
  if (pages > kMaxWalkPages - pages_) {
    return tl::unexpected("too many pages: more than " + std::to_string(kMaxWalkPages) + " in one listing");
  }
  pages_ += pages;
  return {};
}

tl::expected<void, std::string> WalkBudget::Keep(size_t records) {
  if (records > kMaxWalkRecords - records_) {
    return tl::unexpected("too many records: more than " + std::to_string(kMaxWalkRecords) + " in one listing");
  }
  records_ += records;
  return {};
}

tl::expected<void, std::string> WalkBudget::Hold(size_t bytes) {
  if (bytes > kMaxWalkBytes) {
    return tl::unexpected("too large: the records of one listing take more than " +
                          std::to_string(kMaxWalkBytes >> 20) + " MiB");
  }
  return {};
}

int64_t PageCount(int64_t total, int64_t page_size) {
  if (page_size <= 0) page_size = 20;
  if (total <= 0) return 0;
  return total / page_size + (total % page_size > 0 ? 1 : 0);
}

tl::expected<void, codes::Error> WalkPages(int64_t first, int64_t last, WalkBudget& budget, const PageFetch& fetch,
                                           const KeepPage& keep) {
  auto plain = [](std::string e) { return codes::Error::Plain(std::move(e)); };
  if (auto ok = budget.Ask(last - first + 1); !ok) return tl::unexpected(plain(ok.error()));
  for (int64_t n = first; n <= last; ++n) {
    VORN_TRY_ASSIGN(auto page, fetch(n));
    auto kept = budget.Keep(page.records.size()).and_then([&] { return keep(std::move(page.records)); });
    if (!kept) return tl::unexpected(plain(kept.error()));
  }
  return {};
}

}  // namespace project
