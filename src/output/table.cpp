#include "output/table.h"

#include <algorithm>
#include <ostream>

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
  const std::vector<Row>* rows = nullptr;  // the caller's, or own_rows
  std::vector<Row> own_rows;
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
// appended to `out`.
void AppendAligned(std::string& out, const std::string& line, int width, Align a, Color color) {
  std::string justified;
  std::string_view text;
  int pad_before = 0;
  int pad_after = 0;
  switch (a) {
    case Align::Right:
      text = TrimLeftView(line);
      pad_before = std::max(0, width - StringWidth(text));
      break;
    case Align::Center: {
      text = TrimRightView(TrimLeftView(line));
      int pad = std::max(0, width - StringWidth(text));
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
      pad_after = std::max(0, width - StringWidth(text));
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

void Draw(std::ostream& w, const Layout& t) {
  size_t cols = t.headers.size();
  const std::vector<Row>& rows = *t.rows;
  for (const auto& r : rows) cols = std::max(cols, r.size());
  if (cols == 0) return;

  // Lines of every cell, uncut; column widths from them.
  std::vector<std::vector<std::string>> head(cols);
  for (size_t c = 0; c < t.headers.size(); ++c) head[c] = PrepareLines(t.headers[c]);
  std::vector<std::vector<std::vector<std::string>>> body;
  body.reserve(rows.size());
  for (const auto& r : rows) {
    std::vector<std::vector<std::string>> cells(cols);
    for (size_t c = 0; c < r.size(); ++c) cells[c] = PrepareLines(r[c].text);
    body.push_back(std::move(cells));
  }
  std::vector<int> width(cols, 0);
  auto widen = [&](size_t c, const std::vector<std::string>& lines) {
    for (const auto& l : lines) width[c] = std::max(width[c], StringWidth(l));
  };
  for (size_t c = 0; c < cols; ++c) {
    if (!t.headers.empty()) widen(c, head[c]);
    for (const auto& cells : body) widen(c, cells[c]);
  }
  // Cut to the column's limit: the limit counts the characters of all the
  // cell's lines together.
  auto cut = [](std::vector<std::string>& lines, int limit) {
    std::string joined;
    for (size_t k = 0; k < lines.size(); ++k) joined += (k ? "\n" : "") + lines[k];
    std::string kept = CutToWidth(joined, limit);
    lines.clear();
    size_t start = 0;
    for (;;) {
      auto nl = kept.find('\n', start);
      lines.push_back(kept.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
  };
  for (size_t c = 0; c < cols; ++c) {
    int limit = At(t.max_widths, c, 0);
    if (limit <= 0) continue;
    width[c] = std::min(width[c], limit);
    if (!t.headers.empty()) cut(head[c], limit);
    for (auto& cells : body) cut(cells[c], limit);
  }
  for (auto& lines : head) {
    for (auto& l : lines) l = Upper(l);
  }

  std::string rule = "+";
  for (size_t c = 0; c < cols; ++c) rule += std::string(static_cast<size_t>(width[c]) + 1, '-') + "+";

  // Each line is written as it is made; a row's cells are dropped once drawn.
  static const std::string kNoLine;
  std::string line;
  auto emit_row = [&](const std::vector<std::vector<std::string>>& cells, const std::vector<Align>& align,
                      const Row* src) {
    size_t height = 1;
    for (const auto& lines : cells) height = std::max(height, lines.size());
    for (size_t h = 0; h < height; ++h) {
      line.assign(1, '|');
      for (size_t c = 0; c < cols; ++c) {
        const std::string& text = h < cells[c].size() ? cells[c][h] : kNoLine;
        Color color = src != nullptr && c < src->size() ? (*src)[c].color : Color::None;
        AppendAligned(line, text, width[c], At(align, c, Align::Left), color);
        line += '|';
      }
      line += '\n';
      w << line;
    }
  };
  w << rule << '\n';
  if (!t.headers.empty()) {
    emit_row(head, t.header_align, nullptr);
    w << rule << '\n';
  }
  for (size_t r = 0; r < body.size(); ++r) {
    if (r > 0 && t.separate_rows) w << rule << '\n';
    emit_row(body[r], t.align, &rows[r]);
    std::vector<std::vector<std::string>>().swap(body[r]);
  }
  w << rule << '\n';
}

void RenderKVPairs(std::ostream& w, const KVPairs& pairs, int maxValWidth, bool withHeader) {
  Layout t;
  if (withHeader) t.headers = {"Key", "Value"};
  for (const auto& [k, v] : pairs) t.own_rows.push_back(Row{Cell(k), Cell(v)});
  t.rows = &t.own_rows;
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
  Layout t;
  t.headers = cfg.Headers;
  t.rows = &rows;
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
