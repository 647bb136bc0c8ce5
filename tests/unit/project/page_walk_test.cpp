// The bounds of a walk over every page of a list, and the walk itself.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "jsonv/json.h"
#include "project/page_walk.h"

namespace {

using project::WalkBudget;

TEST(WalkBudget, EachBoundAtItAndPastIt) {
  const std::string too_many_pages = "too many pages: more than 1000 in one listing";
  const std::string too_many_records = "too many records: more than 1000000 in one listing";
  const std::string too_large = "too large: the records of one listing take more than 160 MiB";
  {
    WalkBudget b;
    EXPECT_TRUE(b.Ask());
    EXPECT_TRUE(b.Ask(project::kMaxWalkPages - 2));
    EXPECT_EQ(b.Ask(2).error(), too_many_pages);  // refused whole: one page still fits
    EXPECT_TRUE(b.Ask(0));
    EXPECT_TRUE(b.Ask());
    EXPECT_EQ(b.Ask().error(), too_many_pages);
    EXPECT_EQ(WalkBudget().Ask(INT64_MAX).error(), too_many_pages);
  }
  {
    WalkBudget b;
    EXPECT_TRUE(b.Keep(project::kMaxWalkRecords - 3));
    EXPECT_EQ(b.Keep(4).error(), too_many_records);  // refused whole: three still fit
    EXPECT_TRUE(b.Keep(0));
    EXPECT_TRUE(b.Keep(3));
    EXPECT_EQ(b.Keep(1).error(), too_many_records);
    EXPECT_EQ(WalkBudget().Keep(SIZE_MAX).error(), too_many_records);
  }
  EXPECT_TRUE(WalkBudget::Hold(project::kMaxWalkBytes));
  EXPECT_EQ(WalkBudget::Hold(project::kMaxWalkBytes + 1).error(), too_large);
}

TEST(WalkPages, CountsPagesFirstAndRecordsAsTheyCome) {
  struct Case {
    const char* name;
    int64_t first, last;
    int64_t pages_before;  // asked for before the walk
    size_t kept_before;    // records kept before the walk
    size_t records_a_page;
    size_t fail_on;          // the record (from 1) that the keeper refuses; 0: none
    size_t want_asked;       // pages first, first + 1, ...
    size_t want_kept;        // records handed to the keeper
    const char* want_error;  // "" for none
  } cases[] = {
      {"pages 2 to 4", 2, 4, 1, 0, 2, 0, 3, 6, ""},
      {"nothing to walk", 2, 1, 1, 0, 2, 0, 0, 0, ""},
      {"the most pages in all", 2, 1000, 1, 0, 0, 0, 999, 0, ""},
      {"one page more than the most: none asked", 2, 1001, 1, 0, 0, 0, 0, 0,
       "too many pages: more than 1000 in one listing"},
      {"the record one more than the most", 1, 10, 0, project::kMaxWalkRecords - 3, 2, 0, 2, 3,
       "too many records: more than 1000000 in one listing"},
      {"the keeper refuses the third record", 1, 10, 0, 0, 2, 3, 2, 3, "kept too much"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WalkBudget budget;
    ASSERT_TRUE(budget.Ask(c.pages_before));
    ASSERT_TRUE(budget.Keep(c.kept_before));
    std::vector<int64_t> asked;
    size_t kept = 0;
    project::PageKeeper keeper{[&](jsonv::Array&& records) -> tl::expected<void, std::string> {
                                 EXPECT_EQ(records.size(), 1u);
                                 if (++kept == c.fail_on) return tl::unexpected(std::string("kept too much"));
                                 return {};
                               },
                               [&] { return kept; }, [&](size_t n) { kept = n; }};
    auto got = project::WalkPages(
        c.first, c.last, budget,
        [&](int64_t n, const project::TakeRecord& take, const std::function<void()>&) {
          asked.push_back(n);
          for (size_t i = 0; i < c.records_a_page; ++i) {
            if (auto ok = take(jsonv::Value()); !ok) return tl::expected<void, codes::Error>(
                tl::unexpected(codes::Error::Plain("unmarshal: " + ok.error())));
          }
          return tl::expected<void, codes::Error>();
        },
        keeper);
    ASSERT_EQ(asked.size(), c.want_asked);
    for (size_t i = 0; i < asked.size(); ++i) EXPECT_EQ(asked[i], c.first + static_cast<int64_t>(i));
    EXPECT_EQ(kept, c.want_kept);
    if (*c.want_error) {
      ASSERT_FALSE(got);
      // The bound passed, not the reading's failure it made.
      EXPECT_EQ(got.error().Text(), c.want_error);
    } else {
      ASSERT_TRUE(got) << got.error().Text();
    }
  }
}

// A page read again from its start (decoded whole after part of it was read
// as it came): the rows and records of its first reading are let go of, so
// that each record is kept once and the budget counts it once.
TEST(WalkPages, APageReadAgainKeepsEachRecordOnce) {
  WalkBudget budget;
  ASSERT_TRUE(budget.Keep(project::kMaxWalkRecords - 5));
  std::vector<std::string> rows;
  project::PageKeeper keeper{[&](jsonv::Array&& records) -> tl::expected<void, std::string> {
                               for (const auto& r : records) rows.push_back(jsonv::Write(r));
                               return {};
                             },
                             [&] { return rows.size(); }, [&](size_t n) { rows.resize(n); }};
  auto got = project::WalkPages(
      1, 2, budget,
      [&](int64_t n, const project::TakeRecord& take, const std::function<void()>& restart) {
        const int base = static_cast<int>(n) * 10;
        if (n == 2) {
          // Two records read as they came, then the page read whole.
          EXPECT_TRUE(take(jsonv::Value(base)));
          EXPECT_TRUE(take(jsonv::Value(base + 1)));
          restart();
        }
        for (int i = 0; i < 2; ++i) EXPECT_TRUE(take(jsonv::Value(base + i)));
        return tl::expected<void, codes::Error>();
      },
      keeper);
  ASSERT_TRUE(got) << got.error().Text();
  EXPECT_EQ(rows, (std::vector<std::string>{"10", "11", "20", "21"}));
  // Four records kept in all: one more still fits.
  EXPECT_TRUE(budget.Keep(1));
  EXPECT_FALSE(budget.Keep(1));
}

TEST(PageCount, RoundsUp) {
  EXPECT_EQ(project::PageCount(2500, 1000), 3);
  EXPECT_EQ(project::PageCount(2000, 1000), 2);
  EXPECT_EQ(project::PageCount(1, 0), 1);  // a page size of 0 counts as 20
  EXPECT_EQ(project::PageCount(41, -5), 3);
  EXPECT_EQ(project::PageCount(0, 20), 0);
  EXPECT_EQ(project::PageCount(-7, 20), 0);
  EXPECT_EQ(project::PageCount(INT64_MAX, 1), INT64_MAX);
}

}  // namespace
