/*
 * Checks how a file size is cut into upload parts: a table compares part sizes, numbers and
 * offsets, and a second test covers a refused part size and the limit of 10000 parts.
 */
#include <gtest/gtest.h>

#include "transfer/part_plan.h"

namespace {

TEST(PartPlan, Slices) {
  struct Case {
    int64_t size;
    int64_t part_size;
    std::vector<int64_t> sizes;
  };
  const int64_t mib20 = 20971520;
  const Case cases[] = {
      {52428800, mib20, {20971520, 20971520, 10485760}},
      {52428801, mib20, {20971520, 20971520, 10485761}},
      {41943040, mib20, {20971520, 20971520}},
      {41943041, mib20, {20971520, 20971520, 1}},
      {0, mib20, {0}},
      {10, 3, {3, 3, 3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    auto plan = transfer::PlanParts(c.size, c.part_size);
    ASSERT_TRUE(plan.has_value()) << plan.error();
    std::vector<int64_t> sizes;
    // Running sum of the sizes so far, so the parts must lie end to end: size 10 with part size 3
    // gives the offsets 0, 3, 6 and 9.
    int64_t offset = 0;
    for (size_t i = 0; i < plan->size(); ++i) {
      EXPECT_EQ((*plan)[i].number, static_cast<int>(i + 1));
      EXPECT_EQ((*plan)[i].offset, offset);
      offset += (*plan)[i].size;
      sizes.push_back((*plan)[i].size);
    }
    EXPECT_EQ(sizes, c.sizes);
  }
}

TEST(PartPlan, Refusals) {
  EXPECT_EQ(transfer::PlanParts(10, 0).error(), "part size 0 is below 1 byte");
  EXPECT_TRUE(transfer::PlanParts(10000, 1).has_value());
  EXPECT_EQ(transfer::PlanParts(10001, 1).error(),
            "a file of 10001 bytes needs 10001 parts of 1 bytes; the store takes at most 10000");
}

}  // namespace
