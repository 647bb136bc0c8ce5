/*
 * Checks the text line chart and the resampling that fits a series to the plot width. Small charts
 * are compared character by character; larger ones by row count, display width and caption
 * position, which needs StringWidth because the box characters take several bytes but one cell.
 * Gaps, infinities and extreme doubles are fed in to show that the row count stays bounded.
 */
#include "output/line_chart.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "output/width.h"

namespace output {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// For the last line nl is npos, and substr cuts the oversized count to what is left. A trailing
// newline would give an extra empty line.
std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t nl = s.find('\n', start);
    out.push_back(s.substr(start, nl - start));
    if (nl == std::string::npos) return out;
    start = nl + 1;
  }
}

// A height of h gives h + 1 rows: -5 to 10 at height 3 steps by 5 through 10, 5, 0 and -5. The ┼
// marks the row where the curve starts.
TEST(LineChart, DrawsTheCurveBetweenLabelledRows) {
  struct Case {
    std::vector<double> series;
    int width, height;
    std::string want;
  } cases[] = {
      {{0, 1}, 2, 1, "1.00 ┤ ╭\n0.00 ┼─╯"},
      {{1, 0}, 2, 1, "1.00 ┼─╮\n0.00 ┤ ╰"},
      {{0, 2, 0}, 3, 2, "2.00 ┤ ╭╮\n1.00 ┤ ││\n0.00 ┼─╯╰"},
      {{-5, 10}, 2, 3, "10.00 ┤ ╭\n 5.00 ┤ │\n 0.00 ┤ │\n-5.00 ┼─╯"},
      // A constant series is one row; a gap leaves its column empty.
      {{3, 3, 3}, 3, 15, "3.00 ┼───"},
      {{0, kNaN, 0}, 3, 1, "0.00 ┼─ ─"},
      {{7}, 4, 15, "7.00 ┼────"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LineChart(c.series, {.width = c.width, .height = c.height}), c.want) << c.want;
  }
}

TEST(LineChart, RowsAndWidthOfTheCommandsChart) {
  struct Case {
    std::vector<double> series;
    size_t rows;
  } cases[] = {
      {{10, 20, 15}, 16},
      {{1, 2}, 16},
      {{0, 0.001}, 16},
      {{5, 5, 5, 5}, 1},
      {{42}, 1},
  };
  for (const auto& c : cases) {
    std::string chart = LineChart(c.series, {.caption = "cap", .width = 80, .height = 15});
    EXPECT_FALSE(chart.ends_with("\n"));
    auto lines = Lines(chart);
    // The extra line is the caption. This must stop the test, because the lines are indexed below.
    ASSERT_EQ(lines.size(), c.rows + 1) << chart;
    // Labels of one width, the axis, then at most 80 plot columns; the
    // curve reaches the last one.
    size_t axis = lines[0].find(" ┤") != std::string::npos ? lines[0].find(" ┤") : lines[0].find(" ┼");
    int widest = 0;
    for (size_t i = 0; i < c.rows; ++i) {
      EXPECT_EQ(lines[i].substr(axis, 1), " ") << chart;
      widest = std::max(widest, StringWidth(lines[i], false));
    }
    // Labels are ASCII, so the byte offset equals their cell width. With "20.00" that is 5, plus a
    // blank, the axis and 80 columns: 87 cells.
    EXPECT_EQ(widest, static_cast<int>(axis) + 2 + 80) << chart;
  }
}

// The pad is (80 - cells) / 2 rounded down: 38 for 4 cells and also for 3. A caption wider than
// the plot gets no pad and is not cut.
TEST(LineChart, CaptionIsCentredByDisplayCells) {
  struct Case {
    std::string caption;
    size_t pad;  // blanks after the label and axis columns
  } cases[] = {
      {"abcd", 38},
      {"宽宽", 38},  // 4 cells, 6 bytes, 2 characters
      {"odd", 38},
      {std::string(100, 'x'), 0},
  };
  for (const auto& c : cases) {
    auto lines = Lines(LineChart({1, 2}, {.caption = c.caption, .width = 80, .height = 15}));
    const size_t offset = std::string("1.00 ┤").size() - std::string("┤").size() + 1;  // label, blank, axis
    EXPECT_EQ(lines.back(), std::string(offset + c.pad, ' ') + c.caption) << c.caption;
  }
}

// Infinities do not stretch the range, so {inf, 1, 2} still gets 16 rows. DBL_MAX to -DBL_MAX has
// a span that overflows a double, yet it is drawn; a span of one denormal collapses to a single
// row.
TEST(LineChart, NonFiniteSamplesNeverBreakIt) {
  struct Case {
    std::vector<double> series;
    size_t rows;
  } cases[] = {
      {{kNaN}, 1},
      {{kInf, kInf}, 1},
      {{-kInf, kNaN}, 1},
      {{1, kNaN, 3}, 16},
      {{kInf, 1, 2}, 16},
      {{DBL_MAX, -DBL_MAX}, 16},
      {{DBL_MIN, 0}, 16},
      {{std::numeric_limits<double>::denorm_min(), 0}, 1},
  };
  for (const auto& c : cases) {
    std::string chart = LineChart(c.series, {.caption = "c"});
    EXPECT_EQ(Lines(chart).size(), c.rows + 1) << chart;
  }
  EXPECT_EQ(LineChart({}, {.caption = "c"}), "");
}

// Both ends are kept and points between are interpolated: {0, 10, 0} at width 5 is sampled at 0,
// 0.5, 1, 1.5 and 2. Width 1 keeps the first value.
TEST(ResampleLinear, Table) {
  struct Case {
    std::vector<double> in;
    int width;
    std::vector<double> want;
  } cases[] = {
      {{1, 2}, 3, {1, 1.5, 2}},
      {{0, 10, 0}, 5, {0, 5, 10, 5, 0}},
      {{5}, 4, {5, 5, 5, 5}},
      {{1, 2, 3, 4, 5}, 2, {1, 5}},
      {{1, 2, 3}, 3, {1, 2, 3}},
      {{4, 8}, 1, {4}},
      {{}, 3, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ResampleLinear(c.in, c.width), c.want);

  auto gap = ResampleLinear({1, kNaN}, 3);
  EXPECT_EQ(gap[0], 1);
  EXPECT_TRUE(std::isnan(gap[1]) && std::isnan(gap[2]));
  auto kept = ResampleLinear({3, 9, 4, 7, 1}, 80);
  EXPECT_EQ(kept.front(), 3);
  EXPECT_EQ(kept.back(), 1);
  // Subtracting the ends first would overflow to infinity; the midpoint must still come out as 0.
  EXPECT_EQ(ResampleLinear({DBL_MAX, -DBL_MAX}, 3)[1], 0);
}

}  // namespace
}  // namespace output
