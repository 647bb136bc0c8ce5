#include "output/table.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <ostream>
#include <span>

#include <utf8proc.h>

#include "output/width.h"
#include "text/utf8.h"
#include "text/trim.h"

namespace output {

using text::AppendRune;
using text::DecodeRune;

namespace {

struct Layout {
  std::vector<std::string> headers;  // empty: no header row and no header rule
  size_t rows = 0;
  RowSource row;  // row i, valid until the next call
  std::vector<int> max_widths;
  std::vector<Align> align;         // data cells
  std::vector<Align> header_align;  // header cells
  bool separate_rows = false;
};

// A cell's text split into lines: cleaned, tabs widened, "\r\n" read as a
// line break, and a lone "\r" going back to the start of its line so that
// what follows overwrites what stood there.
std::vector<std::string> PrepareLines(std::string_view raw) {
  std::string text = SanitizeCellText(raw);
  std::vector<std::string> lines;
  // Without tabs and line breaks the cell is its one line, as it stands.
  if (text.find_first_of("\t\r\n") == std::string::npos) {
    lines.push_back(std::move(text));
    return lines;
  }
  std::vector<std::string> chars;  // the current line, one code point each
  size_t pos = 0;
  auto flush = [&] {
    std::string line;
    for (auto& c : chars) line += c;
    lines.push_back(std::move(line));
    chars.clear();
    pos = 0;
  };
  auto put = [&](std::string c) {
    if (pos < chars.size()) {
      chars[pos] = std::move(c);
    } else {
      chars.push_back(std::move(c));
    }
    ++pos;
  };
  for (size_t i = 0; i < text.size();) {
    size_t len = 0;
    char32_t cp = DecodeRune(text, i, &len);
    if (cp == '\t') {
      for (int k = 0; k < 4; ++k) put(" ");
    } else if (cp == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      // "\r\n": the line break below handles it
    } else if (cp == '\r') {
      pos = 0;
    } else if (cp == '\n') {
      flush();
    } else {
      put(text.substr(i, len));
    }
    i += len;
  }
  flush();
  return lines;
}

std::string Upper(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    size_t len = 0;
    char32_t cp = DecodeRune(s, i, &len);
    AppendRune(out, static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(cp))));
    i += len;
  }
  return out;
}


std::string Justify(const std::string& text, int width) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    auto start = text.find_first_not_of(' ', i);
    if (start == std::string::npos) break;
    auto end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    words.push_back(text.substr(start, end - start));
    i = end;
  }
  int used = 0;
  for (auto& wd : words) used += StringWidth(wd);
  if (words.size() < 2) {
    std::string out = words.empty() ? "" : words[0];
    return out + std::string(static_cast<size_t>(std::max(0, width - used)), ' ');
  }
  int gaps = static_cast<int>(words.size()) - 1;
  int spare = std::max(gaps, width - used);
  std::string out;
  for (size_t k = 0; k < words.size(); ++k) {
    out += words[k];
    if (static_cast<int>(k) < gaps) {
      int n = spare / gaps + (static_cast<int>(k) < spare % gaps ? 1 : 0);
      out += std::string(static_cast<size_t>(n), ' ');
    }
  }
  return out;
}

const char* ColorCode(Color c) {
  switch (c) {
    case Color::Red: return "\x1b[31m";
    case Color::Green: return "\x1b[32m";
    case Color::Yellow: return "\x1b[33m";
    case Color::Blue: return "\x1b[34m";
    case Color::None: break;
  }
  return "";
}

std::string_view TrimLeftView(std::string_view s) { return text::TrimStart(s, text::Blanks::Space); }
std::string_view TrimRightView(std::string_view s) { return text::TrimEnd(s, text::Blanks::Space); }

// One line of a cell, aligned in `width` cells and followed by one blank,
// appended to `out`. `line_width` is the line's own width, measured once.
void AppendAligned(std::string& out, std::string_view line, int line_width, int width, Align a, Color color) {
  std::string justified;
  std::string_view text;
  // The width of `text`: the line's own unless blanks were trimmed off it.
  auto measured = [&] { return text.size() == line.size() ? line_width : StringWidth(text); };
  int pad_before = 0;
  int pad_after = 0;
  switch (a) {
    case Align::Right:
      text = TrimLeftView(line);
      pad_before = std::max(0, width - measured());
      break;
    case Align::Center: {
      text = TrimRightView(TrimLeftView(line));
      int pad = std::max(0, width - measured());
      pad_after = pad / 2;
      pad_before = pad - pad_after;
      break;
    }
    case Align::Justify:
      justified = Justify(std::string(TrimRightView(TrimLeftView(line))), width);
      text = justified;
      pad_after = std::max(0, width - StringWidth(text));
      break;
    case Align::Default:
    case Align::Left:
      text = TrimRightView(line);
      pad_after = std::max(0, width - measured());
      break;
  }
  out.append(static_cast<size_t>(pad_before), ' ');
  if (color != Color::None && !text.empty()) {
    out += ColorCode(color);
    out += text;
    out += "\x1b[0m";
  } else {
    out += text;
  }
  out.append(static_cast<size_t>(pad_after) + 1, ' ');
}

template <typename T>
T At(const std::vector<T>& v, size_t i, T def) {
  return i < v.size() ? v[i] : def;
}

// One line of a cell as drawn, with its width.
struct Line {
  std::string_view text;
  int width = 0;
};

// The cells of one row as lines, each measured once. A line is a view of
// the cell's own text when that needs no change (one line that cleaning
// leaves as it is, the usual cell), else of a prepared copy kept in `owned`:
// no copy and no allocation for the usual cell. A table is drawn a row at a
// time, the row's lines made again for the drawing after the measuring, so
// that a long table never stands in memory whole.
class RowLines {
 public:
  // Empties every cell of `cols` (none of them has a line).
  void Reset(size_t cols) {
    if (cells_.size() < cols) cells_.resize(cols);
    for (auto& c : cells_) c.clear();
    owned_.clear();
  }

  // Sets cell `c` from its text.
  void Set(size_t c, std::string_view raw) {
    std::vector<Line>& lines = cells_[c];
    if (text::PrintableASCII(raw)) {
      lines.push_back({raw, static_cast<int>(raw.size())});
    } else if (raw.find_first_of("\t\r\n") == std::string_view::npos &&
               text::FirstUnsafe(raw, text::Keep::Layout) == std::string_view::npos) {
      lines.push_back({raw, StringWidth(raw)});
    } else {
      for (auto& l : PrepareLines(raw)) lines.push_back(Own(std::move(l)));
    }
  }

  std::span<const Line> Cell(size_t c) const { return cells_[c]; }
  size_t Height(size_t cols) const {
    size_t h = 1;
    for (size_t c = 0; c < cols; ++c) h = std::max(h, cells_[c].size());
    return h;
  }

  // Replaces the lines of cell `c` by the lines of `text` (a cut or
  // upper-cased copy of them).
  void Replace(size_t c, std::string text) {
    const std::string& kept = owned_.emplace_back(std::move(text));
    std::vector<Line>& lines = cells_[c];
    lines.clear();
    for (size_t start = 0;;) {
      const size_t nl = kept.find('\n', start);
      const std::string_view l = std::string_view(kept).substr(start, nl == std::string::npos ? nl : nl - start);
      lines.push_back({l, StringWidth(l)});
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
  }

 private:
  Line Own(std::string text) {
    const std::string& kept = owned_.emplace_back(std::move(text));
    return {kept, StringWidth(kept)};
  }

  std::vector<std::vector<Line>> cells_;
  std::deque<std::string> owned_;  // never moves what it holds
};

// Lines joined by line breaks.
std::string Joined(std::span<const Line> lines) {
  std::string joined;
  for (size_t k = 0; k < lines.size(); ++k) {
    if (k > 0) joined += '\n';
    joined += lines[k].text;
  }
  return joined;
}

// Cuts each cell of a column with a limit of its own to it: the limit counts
// the characters of all the cell's lines together.
void CutCells(RowLines& lines, size_t cols, const std::vector<int>& max_widths) {
  for (size_t c = 0; c < cols; ++c) {
    const int limit = At(max_widths, c, 0);
    if (limit <= 0) continue;
    std::span<const Line> cell = lines.Cell(c);
    // One line of printable ASCII within the limit keeps every character.
    if (cell.size() == 1 && static_cast<int>(cell[0].text.size()) <= limit && text::PrintableASCII(cell[0].text)) {
      continue;
    }
    lines.Replace(c, CutToWidth(Joined(cell), limit));
  }
}

void Draw(std::ostream& w, const Layout& t) {
  const bool has_head = !t.headers.empty();
  RowLines lines;
  // Sets the lines of a row of `cols` cells from the first `n`, `text(c)`
  // the text of cell c; the others have none.
  auto fill = [&](size_t cols, size_t n, const auto& text) {
    lines.Reset(cols);
    for (size_t c = 0; c < std::min(n, cols); ++c) lines.Set(c, text(c));
  };
  auto header = [&](size_t c) -> std::string_view { return t.headers[c]; };

  // The column widths from every cell's lines, uncut (the header row's too).
  // In a column without a limit of its own, a line wider than
  // kMaxPaddedWidth widens nothing: every other row would be padded to it.
  std::vector<int> width;
  auto measure = [&](size_t n) {
    if (width.size() < n) width.resize(n, 0);
    for (size_t c = 0; c < n; ++c) {
      const int counted = At(t.max_widths, c, 0) > 0 ? std::numeric_limits<int>::max() : kMaxPaddedWidth;
      for (const Line& l : lines.Cell(c)) {
        if (l.width <= counted) width[c] = std::max(width[c], l.width);
      }
    }
  };
  fill(t.headers.size(), t.headers.size(), header);
  measure(t.headers.size());
  for (size_t r = 0; r < t.rows; ++r) {
    const Row& row = t.row(r);
    fill(row.size(), row.size(), [&](size_t c) -> std::string_view { return row[c].text; });
    measure(row.size());
  }
  const size_t cols = width.size();
  if (cols == 0) return;
  for (size_t c = 0; c < cols; ++c) {
    if (const int limit = At(t.max_widths, c, 0); limit > 0) width[c] = std::min(width[c], limit);
  }

  std::string rule = "+";
  for (size_t c = 0; c < cols; ++c) rule += std::string(static_cast<size_t>(width[c]) + 1, '-') + "+";
  rule += '\n';

  // The table goes out in pieces of about 64 KiB, each line made in place.
  std::string out;
  auto flush = [&](bool always) {
    if (always || out.size() >= 65536) {
      w << out;
      out.clear();
    }
  };
  auto emit_row = [&](const std::vector<Align>& align, const Row* src) {
    const size_t height = lines.Height(cols);
    for (size_t h = 0; h < height; ++h) {
      out += '|';
      for (size_t c = 0; c < cols; ++c) {
        std::span<const Line> cell = lines.Cell(c);
        const Line line = h < cell.size() ? cell[h] : Line{};
        Color color = src != nullptr && c < src->size() ? (*src)[c].color : Color::None;
        AppendAligned(out, line.text, line.width, width[c], At(align, c, Align::Left), color);
        out += '|';
      }
      out += '\n';
      flush(false);
    }
  };
  out += rule;
  if (has_head) {
    fill(cols, t.headers.size(), header);
    CutCells(lines, cols, t.max_widths);
    for (size_t c = 0; c < cols; ++c) {
      std::span<const Line> cell = lines.Cell(c);
      std::string upper;
      for (size_t k = 0; k < cell.size(); ++k) {
        if (k > 0) upper += '\n';
        upper += Upper(cell[k].text);
      }
      if (!cell.empty()) lines.Replace(c, std::move(upper));
    }
    emit_row(t.header_align, nullptr);
    out += rule;
  }
  for (size_t r = 0; r < t.rows; ++r) {
    // An output that refused a piece takes none of the rest: a long table is
    // not drawn to the end for nothing (the run reports the failed write).
    if (!w) return;
    if (r > 0 && t.separate_rows) out += rule;
    const Row& row = t.row(r);
    fill(cols, row.size(), [&](size_t c) -> std::string_view { return row[c].text; });
    CutCells(lines, cols, t.max_widths);
    emit_row(t.align, &row);
  }
  out += rule;
  flush(true);
}

void RenderKVPairs(std::ostream& w, const KVPairs& pairs, int maxValWidth, bool withHeader) {
  Layout t;
  if (withHeader) t.headers = {"Key", "Value"};
  std::vector<Row> rows;
  for (const auto& [k, v] : pairs) rows.push_back(Row{Cell(k), Cell(v)});
  t.rows = rows.size();
  t.row = [&rows](size_t i) -> const Row& { return rows[i]; };
  t.max_widths = {0, maxValWidth > 0 ? maxValWidth : 0};
  t.align = {Align::Left, Align::Right};
  t.header_align = {Align::Left, Align::Right};
  Draw(w, t);
}

}  // namespace

Cell Colored(std::string text, Color color) {
  Cell c(std::move(text));
  c.color = color;
  return c;
}

void RenderListTable(std::ostream& w, const ListTableConfig& cfg, const std::vector<Row>& rows) {
  RenderListTable(w, cfg, rows.size(), [&rows](size_t i) -> const Row& { return rows[i]; });
}

void RenderListTable(std::ostream& w, const ListTableConfig& cfg, size_t rows, const RowSource& source) {
  Layout t;
  t.headers = cfg.Headers;
  t.rows = rows;
  t.row = source;
  t.max_widths = cfg.MaxWidths;
  t.align = cfg.Alignments;
  t.separate_rows = cfg.SeparateRows;
  Draw(w, t);
}

void RenderKVTable(std::ostream& w, const KVPairs& pairs, int maxValWidth) {
  RenderKVPairs(w, pairs, maxValWidth, true);
}

void RenderKVTableNoHeader(std::ostream& w, const KVPairs& pairs, int maxValWidth) {
  RenderKVPairs(w, pairs, maxValWidth, false);
}

std::string TruncateMiddle(std::string_view s, int maxDisplayWidth) {
  return TruncateMiddle(s, maxDisplayWidth, LocaleAmbiguousWide());
}

std::string TruncateMiddle(std::string_view s, int maxDisplayWidth, bool ambiguous_wide) {
  std::string text(s);
  std::replace(text.begin(), text.end(), '\n', ' ');
  if (maxDisplayWidth <= 0) return text;
  if (StringWidth(text, ambiguous_wide) <= maxDisplayWidth) return text;
  if (maxDisplayWidth <= 3) return CutToWidth(text, maxDisplayWidth);
  std::string out;
  int sum = 0;
  for (size_t i = 0; i < text.size();) {
    size_t len = 0;
    char32_t cp = DecodeRune(text, i, &len);
    sum += RuneWidth(cp, ambiguous_wide);
    if (sum > maxDisplayWidth - 3) break;
    out.append(text, i, len);
    i += len;
  }
  return out + "...";
}

}  // namespace output
