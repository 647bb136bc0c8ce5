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
  const std::string too_large = "too large: the records of one listing take more than 256 MiB";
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
    for (size_t i = 0; i < project::kMaxWalkRecords; ++i) ASSERT_TRUE(b.Keep(0));
    EXPECT_EQ(b.Keep(0).error(), too_many_records);
  }
  {
    WalkBudget b;
    EXPECT_TRUE(b.Keep(project::kMaxWalkBytes - 1));
    EXPECT_TRUE(b.Keep(1));
    EXPECT_EQ(b.Keep(1).error(), too_large);
  }
}

TEST(ValueBytes, CountsValuesNamesAndTexts) {
  const size_t v = sizeof(jsonv::Value);
  const size_t name = sizeof(std::string);
  struct Case {
    const char* json;
    size_t want;
  } cases[] = {
      {"{}", v},
      {"null", v},
      {R"("abc")", v + 3},
      {"12.5", v + 4},  // the literal
      {"[0,0]", 3 * v + 2},
      {R"({"ab":[true]})", v + name + 2 + 2 * v},
  };
  for (const Case& c : cases) {
    auto parsed = jsonv::Parse(c.json);
    ASSERT_TRUE(parsed) << c.json;
    EXPECT_EQ(project::ValueBytes(*parsed), c.want) << c.json;
  }
}

TEST(WalkPages, CountsPagesFirstAndRecordsAsTheyCome) {
  struct Case {
    const char* name;
    int64_t first, last;
    int64_t pages_before;  // asked for before the walk
    size_t kept_before;    // records kept before the walk
    size_t records_a_page;
    size_t want_asked;  // pages first, first + 1, ...
    size_t want_records;
    const char* want_error;  // "" for none
  } cases[] = {
      {"pages 2 to 4", 2, 4, 1, 0, 2, 3, 6, ""},
      {"nothing to walk", 2, 1, 1, 0, 2, 0, 0, ""},
      {"the most pages in all", 2, 1000, 1, 0, 0, 999, 0, ""},
      {"one page more than the most: none asked", 2, 1001, 1, 0, 0, 0, 0,
       "too many pages: more than 1000 in one listing"},
      {"the page that brings one record more than the most", 1, 10, 0, project::kMaxWalkRecords - 3, 2, 2, 0,
       "too many records: more than 1000000 in one listing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WalkBudget budget;
    ASSERT_TRUE(budget.Ask(c.pages_before));
    for (size_t i = 0; i < c.kept_before; ++i) ASSERT_TRUE(budget.Keep(0));
    std::vector<int64_t> asked;
    auto got = project::WalkPages(c.first, c.last, budget, [&](int64_t n) {
      asked.push_back(n);
      project::RecordPage page;
      page.records.resize(c.records_a_page);
      return tl::expected<project::RecordPage, codes::Error>(std::move(page));
    });
    ASSERT_EQ(asked.size(), c.want_asked);
    for (size_t i = 0; i < asked.size(); ++i) EXPECT_EQ(asked[i], c.first + static_cast<int64_t>(i));
    if (*c.want_error) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().Text(), c.want_error);
    } else {
      ASSERT_TRUE(got) << got.error().Text();
      EXPECT_EQ(got->size(), c.want_records);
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
