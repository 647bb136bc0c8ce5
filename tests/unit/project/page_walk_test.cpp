// The bounds of a walk over every page of a list, and the walk itself.
#include <gtest/gtest.h>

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
    size_t fail_on;          // the page (from 1) whose records the keeper refuses; 0: none
    size_t want_asked;       // pages first, first + 1, ...
    size_t want_kept;        // pages handed to the keeper
    const char* want_error;  // "" for none
  } cases[] = {
      {"pages 2 to 4", 2, 4, 1, 0, 2, 0, 3, 3, ""},
      {"nothing to walk", 2, 1, 1, 0, 2, 0, 0, 0, ""},
      {"the most pages in all", 2, 1000, 1, 0, 0, 0, 999, 999, ""},
      {"one page more than the most: none asked", 2, 1001, 1, 0, 0, 0, 0, 0,
       "too many pages: more than 1000 in one listing"},
      {"the page that brings one record more than the most", 1, 10, 0, project::kMaxWalkRecords - 3, 2, 0, 2, 1,
       "too many records: more than 1000000 in one listing"},
      {"the keeper refuses the second page", 1, 10, 0, 0, 2, 2, 2, 2, "kept too much"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WalkBudget budget;
    ASSERT_TRUE(budget.Ask(c.pages_before));
    ASSERT_TRUE(budget.Keep(c.kept_before));
    std::vector<int64_t> asked;
    size_t kept = 0;
    auto got = project::WalkPages(
        c.first, c.last, budget,
        [&](int64_t n) {
          asked.push_back(n);
          project::RecordPage page;
          page.records.resize(c.records_a_page);
          return tl::expected<project::RecordPage, codes::Error>(std::move(page));
        },
        [&](jsonv::Array&& records) -> tl::expected<void, std::string> {
          EXPECT_EQ(records.size(), c.records_a_page);
          if (++kept == c.fail_on) return tl::unexpected(std::string("kept too much"));
          return {};
        });
    ASSERT_EQ(asked.size(), c.want_asked);
    for (size_t i = 0; i < asked.size(); ++i) EXPECT_EQ(asked[i], c.first + static_cast<int64_t>(i));
    EXPECT_EQ(kept, c.want_kept);
    if (*c.want_error) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().Text(), c.want_error);
    } else {
      ASSERT_TRUE(got) << got.error().Text();
    }
  }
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
