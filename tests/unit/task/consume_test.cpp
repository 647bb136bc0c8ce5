/*
 * Tests how usage samples become a plottable series: decoding the pairs, taking their values,
 * replacing infinite ones and captioning the chart.
 */
#include "task/consume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "jsonv/json.h"

namespace task {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ReplaceInf, Table) {
  using V = std::vector<double>;
  struct Case {
    V in, want;
  } cases[] = {
      {{40, kInf, 70, 90}, {40, 70, 70, 90}},
      {{5, kInf}, {5, 5}},
      {{kInf}, {kInf}},
      {{kInf, kInf}, {kInf, kInf}},
      {{1, 2}, {1, 2}},
      {{}, {}},
      {{90, 90, kInf, 40, kInf}, {90, 90, 40, 40, 40}},  // distinct values rank
      {{-kInf, kInf}, {-kInf, -kInf}},
  };
  // In these cases +Inf becomes the second largest of the other distinct values, or the only one
  // there is. {90, 90, Inf, 40, Inf} gives 40, as the two 90s count once. With nothing else to
  // take, Inf stays.
  for (const auto& c : cases) EXPECT_EQ(ReplaceInf(c.in), c.want);

  // NaN is unequal even to itself, so this result is checked by element. It takes no rank: of 3
  // and 1, the second is 1.
  V with_nan = ReplaceInf({kNaN, kInf, 3, 1});
  EXPECT_TRUE(std::isnan(with_nan[0]));
  EXPECT_EQ(with_nan[1], 1);
}

TEST(Samples, DecodeAndSeries) {
  auto samples = DecodeSamples(*jsonv::Parse(R"({"values":[[0,10.0],[1],[2,15,7],null,[3,null],[4,1e2]]})"));
  ASSERT_TRUE(samples) << samples.error();
  // Written back as plain floating numbers.
  EXPECT_EQ(jsonv::Write(jsonv::Value(*samples)), "[[0,10],[1],[2,15,7],null,[3,0],[4,100]]");
  // The series takes the second number of each sample. [1] and null have none and add no point,
  // while [3,null] adds a 0.
  EXPECT_EQ(SeriesOf(*samples), (std::vector<double>{10, 15, 0, 100}));

  for (const char* ok : {"null", "{}", R"({"values":null})", R"({"values":[]})"}) {
    auto s = DecodeSamples(*jsonv::Parse(ok));
    ASSERT_TRUE(s) << ok;
    EXPECT_TRUE(s->empty()) << ok;
  }
  for (const char* bad : {"[1]", R"({"values":"x"})", R"({"values":["x"]})", R"({"values":[[0,"1"]]})",
                          R"({"values":[[0,true]]})"}) {
    EXPECT_FALSE(DecodeSamples(*jsonv::Parse(bad))) << bad;
  }
}

TEST(Samples, Captions) {
  EXPECT_EQ(ChartCaption(kMetrics[0]), "CPU (时间→%)");
  EXPECT_EQ(ChartCaption(kMetrics[1]), "内存 (时间→%)");
}

}  // namespace
}  // namespace task
