/*
 * Checks ShortFloatText, which turns a double into short decimal text that reads back to the same
 * number. A table fixes the exact spelling at the edges, and a run over random bit patterns checks
 * the general rules.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "text/float_text.h"

namespace {

using text::ShortFloatText;

// 999999 has the decimal exponent 5 and stays plain, while 1000000 has 6 and becomes "1e+06".
TEST(ShortFloatText, ShortestWithExponentOutsideMinus4To5) {
  struct Case {
    double d;
    const char* want;
  } cases[] = {
      {3, "3"},
      {3.5, "3.5"},
      {20, "20"},
      {999999, "999999"},
      {1000000, "1e+06"},
      {1234567, "1.234567e+06"},
      {123456.7, "123456.7"},
      {123456.789, "123456.789"},
      {0.0001, "0.0001"},
      {0.00012, "0.00012"},
      {0.00001, "1e-05"},
      {1.5e-5, "1.5e-05"},
      {-1.5e-7, "-1.5e-07"},
      {1e21, "1e+21"},
      {1e100, "1e+100"},
      {0.1, "0.1"},
      {0, "0"},
      {-0.0, "-0"},
      {-2.5, "-2.5"},
      {NAN, "NaN"},
      {INFINITY, "+Inf"},
      {-INFINITY, "-Inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShortFloatText(c.d), c.want) << c.want;
}

// Over many bit patterns: the text reads back to the same number, and it is in
// exponent form exactly when the magnitude lies outside [1e-4, 1e6).
TEST(ShortFloatText, ReadsBackAndPicksTheFormByMagnitude) {
  // The fixed seed makes a failing number come up again on the next run.
  std::mt19937_64 gen(7);
  for (int i = 0; i < 200000; ++i) {
    const uint64_t bits = gen();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    // NaN is not equal even to itself, so the comparison below could not hold for it.
    if (!std::isfinite(d)) continue;
    const std::string s = ShortFloatText(d);
    double back = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), back);
    ASSERT_TRUE(ec == std::errc() && end == s.data() + s.size()) << s;
    ASSERT_EQ(back, d) << s;
    const double a = std::fabs(d);
    // Zero is below 1e-4 but is written plainly, hence its exclusion.
    const bool exponent = a != 0 && (a < 1e-4 || a >= 1e6);
    ASSERT_EQ(s.find('e') != std::string::npos, exponent) << s;
  }
}

}  // namespace
