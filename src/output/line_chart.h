#pragma once
// A text line chart of one series for the terminal:
//
//   20.00 ┤       ╭───╮
//   ...
//   10.00 ┼───────╯   ╰──
//              CPU (时间→%)
//
// Our own small renderer rather than a charting library, because the command
// that prints it promises an exact plot: the series resampled linearly to
// `width` columns (first and last samples kept), its smallest and largest
// values exactly `height` rows apart (a constant series is one row), values
// labelled at the left, and the caption centred under the plot by display
// cells on a line of its own.
#include <string>
#include <vector>

namespace output {

struct LineChartOptions {
  std::string caption{};  // none: no caption line
  int width = 80;       // plot columns; below 1 counts as 1
  int height = 15;      // rows between the smallest and the largest value; below 1 counts as 1
};

// The chart as lines joined by line feeds, without a final one; trailing
// blanks are cut from each line. Samples that are not finite (NaN, an
// infinity) are gaps in the curve and take no part in the scale; a series
// without any finite sample draws an empty one-row plot. An empty series
// gives "".
std::string LineChart(const std::vector<double>& series, const LineChartOptions& opts = {});

// The series resampled to `width` points by linear interpolation between
// neighbouring samples; the first and last samples are kept; a point between
// a finite and a non-finite sample is NaN.
std::vector<double> ResampleLinear(const std::vector<double>& series, int width);

}  // namespace output
