#include "output/line_chart.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "output/width.h"

namespace output {
namespace {

constexpr const char* kBlank = " ";
constexpr const char* kFlat = "─";
constexpr const char* kVertical = "│";
constexpr const char* kRiseFrom = "╯";  // the lower end of a rise
constexpr const char* kRiseTo = "╭";
constexpr const char* kFallFrom = "╮";  // the upper end of a fall
constexpr const char* kFallTo = "╰";
constexpr const char* kAxis = "┤";
constexpr const char* kAxisStart = "┼";  // the row of the first sample

std::string Label(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  char buf[400];  // the largest double in fixed notation has 309 digits
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
  std::string s(buf, r.ptr);
  return s == "-0.00" ? "0.00" : s;
}

// The point a fraction t of the way from a to b: exactly a when b equals a,
// and without overflow where b - a is beyond the range of a double.
double Lerp(double a, double b, double t) {
  if (a == b) return a;
  double d = b - a;
  return std::isfinite(d) ? a + d * t : a * (1 - t) + b * t;
}

}  // namespace

std::vector<double> ResampleLinear(const std::vector<double>& series, int width) {
  if (series.empty()) return {};
  const size_t w = static_cast<size_t>(std::max(width, 1));
  const size_t n = series.size();
  std::vector<double> out(w, series.front());
  if (n == 1 || w == 1) return out;
  for (size_t i = 0; i < w; ++i) {
    double p = static_cast<double>(i) * static_cast<double>(n - 1) / static_cast<double>(w - 1);
    auto j = static_cast<size_t>(p);
    if (j >= n - 1) {
      out[i] = series.back();
      continue;
    }
    double t = p - static_cast<double>(j), a = series[j], b = series[j + 1];
    if (t == 0) {
      out[i] = a;
    } else if (!std::isfinite(a) || !std::isfinite(b)) {
      out[i] = std::nan("");
    } else {
      out[i] = Lerp(a, b, t);
    }
  }
  return out;
}

std::string LineChart(const std::vector<double>& series, const LineChartOptions& opts) {
  if (series.empty()) return "";
  const int width = std::max(opts.width, 1);
  const int height = std::max(opts.height, 1);
  const std::vector<double> points = ResampleLinear(series, width);

  std::optional<double> lo, hi;
  for (double v : points) {
    if (!std::isfinite(v)) continue;
    lo = lo ? std::min(*lo, v) : v;
    hi = hi ? std::max(*hi, v) : v;
  }
  // Halves keep the differences finite for values near the largest double;
  // a span too small to halve draws as a flat line.
  const double half_span = lo ? *hi / 2 - *lo / 2 : 0;
  const bool flat = !(half_span > 0);
  const int top = flat ? 0 : height;  // the level of the top row

  // The level of each point, 0 (smallest value) to top; none for a gap.
  std::vector<std::optional<int>> level(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    if (!std::isfinite(points[i])) continue;
    if (flat) {
      level[i] = 0;
      continue;
    }
    double frac = (points[i] / 2 - *lo / 2) / half_span;
    level[i] = std::clamp(static_cast<int>(std::lround(frac * top)), 0, top);
  }

  std::vector<std::vector<const char*>> grid(static_cast<size_t>(top) + 1,
                                             std::vector<const char*>(points.size(), kBlank));
  auto put = [&](int lvl, size_t col, const char* s) { grid[static_cast<size_t>(top - lvl)][col] = s; };
  for (size_t i = 0; i < points.size(); ++i) {
    if (!level[i]) continue;
    const int cur = *level[i];
    if (i == 0 || !level[i - 1] || *level[i - 1] == cur) {
      put(cur, i, kFlat);
      continue;
    }
    const int prev = *level[i - 1];
    const bool rise = cur > prev;
    put(prev, i, rise ? kRiseFrom : kFallFrom);
    put(cur, i, rise ? kRiseTo : kFallTo);
    for (int l = std::min(prev, cur) + 1; l < std::max(prev, cur); ++l) put(l, i, kVertical);
  }

  std::vector<std::string> labels;
  size_t label_width = 0;
  for (int lvl = top; lvl >= 0; --lvl) {
    double v = !lo ? series.front() : flat ? *lo : Lerp(*lo, *hi, static_cast<double>(lvl) / top);
    labels.push_back(Label(v));
    label_width = std::max(label_width, labels.back().size());
  }

  std::string out;
  for (int row = 0; row <= top; ++row) {
    const std::string& label = labels[static_cast<size_t>(row)];
    std::string line(label_width - label.size(), ' ');
    line += label;
    line += ' ';
    line += level[0] && *level[0] == top - row ? kAxisStart : kAxis;
    for (const char* cell : grid[static_cast<size_t>(row)]) line += cell;
    line.erase(line.find_last_not_of(' ') + 1);
    if (row > 0) out += '\n';
    out += line;
  }
  if (!opts.caption.empty()) {
    const int offset = static_cast<int>(label_width) + 2;
    const int pad = offset + std::max(0, (width - StringWidth(opts.caption)) / 2);
    out += '\n';
    out += std::string(static_cast<size_t>(pad), ' ');
    out += opts.caption;
  }
  return out;
}

}  // namespace output
