/*
 * Walks a range of list pages in order, making each record a row while its page is still being
 * read. WalkPages charges the whole range to the WalkBudget first, then gives each fetch two
 * callbacks: one charges and keeps a record, the other undoes the current page. FetchLaterPage
 * feeds such callbacks from a GET request. The budget's counts carry over from call to call, so
 * one WalkBudget belongs to one listing.
 */
#include "project/page_walk.h"

#include <optional>

#include "client/response.h"
#include "codes/try.h"

namespace project {

tl::expected<void, std::string> WalkBudget::Ask(int64_t pages) {
  if (pages <= 0) return {};
  // pages_ stays at or below kMaxWalkPages, so the subtraction can't go negative, while adding a
  // huge count to pages_ could overflow. With 1 page counted, 999 more pass and 1000 fail.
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
  // 41 records at 20 a page give 2 + 1 = 3 pages, 40 give 2. Adding page_size - 1 before dividing
  // could overflow for a very large total.
  return total / page_size + (total % page_size > 0 ? 1 : 0);
}

tl::expected<void, codes::Error> WalkPages(int64_t first, int64_t last, WalkBudget& budget, const PageFetch& fetch,
                                           const PageKeeper& keeper) {
  auto plain = [](std::string e) { return codes::Error::Plain(std::move(e)); };
  // Both ends count: pages 2 to 5 ask for 4. An empty range such as 2 to 1 asks for 0, which
  // passes, and the loop doesn't run.
  if (auto ok = budget.Ask(last - first + 1); !ok) return tl::unexpected(plain(ok.error()));
  for (int64_t n = first; n <= last; ++n) {
    // A bound the listing passes, apart from a failure to read the page.
    std::optional<std::string> passed;
    size_t taken = 0;
    // Rows of earlier pages lie below this count, so a restart that drops back to it leaves them
    // alone.
    const size_t start = keeper.rows();
    auto take = [&](jsonv::Value&& v) -> tl::expected<void, std::string> {
      jsonv::Array one;
      one.push_back(std::move(v));
      // The budget is charged first, so a record over the bound never reaches the keeper.
      auto kept = budget.Keep(1).and_then([&] { return keeper.keep(std::move(one)); });
      if (kept) {
        ++taken;
      } else {
        passed = kept.error();
      }
      return kept;
    };
    auto restart = [&] {
      budget.Release(taken);
      taken = 0;
      passed.reset();
      keeper.drop_to(start);
    };
    auto read = fetch(n, take, restart);
    if (passed) return tl::unexpected(plain(*passed));
    if (!read) return tl::unexpected(read.error());
  }
  return {};
}

tl::expected<void, codes::Error> FetchLaterPage(client::Client& c, const std::string& module,
                                                const ListRequest& req, const PageShape& shape,
                                                std::string_view prefix, const TakeRecord& take,
                                                const std::function<void()>& restart) {
  RecordPageReader reader(shape, take, restart);
  VORN_TRY_ASSIGN(auto resp, c.Do(client::WithModule({}, module), "GET", req.path,
                                  {client::WithQuery(req.query), client::WithDomain(), client::WithIdempotent(true),
                                   client::WithAnswerBounds(kLaterPageBounds), reader.Take()}));
  // The count itself isn't used here, but Finish must still run: it hands over the records that
  // weren't taken while the answer was read.
  if (auto total = reader.Finish(resp); !total) {
    return tl::unexpected(codes::Error::Plain(std::string(prefix) + ": " + total.error()));
  }
  return {};
}

}  // namespace project
