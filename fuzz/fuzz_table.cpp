// The table renderer, TruncateMiddle and the width helpers on any bytes
// (valid UTF-8 or not). Layout: 4 control bytes, then cells separated by
// 0x1F and rows by 0x1E; the first row is the header row.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "output/table.h"
#include "output/width.h"
#include "text/sanitize.h"
#include "text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int width = static_cast<int8_t>(data[0]);  // -128..127: negative, 0 and small widths too
  const bool wide = data[1] & 1;
  const bool separate = data[1] & 2;
  const uint8_t align_bits = data[2];
  const uint8_t color_bits = data[3];
  std::string_view text(reinterpret_cast<const char*>(data + 4), size - 4);

  output::SetTableAmbiguousWide(wide);

  // Width helpers and TruncateMiddle on the whole text.
  std::string cut = output::TruncateMiddle(text, width, wide);
  if (width > 0 && output::StringWidth(cut, wide) > width) abort();
  (void)output::StringWidth(text, wide);
  std::string c2 = output::CutToWidth(text, width, wide);
  if (output::StringWidth(c2, wide) > (width > 0 ? width : 0)) abort();
  // Cleaned text keeps no control character but those its mode names, no
  // DEL, no C1 control, no bidirectional override and no invalid UTF-8.
  for (auto keep : {text::Keep::Layout, text::Keep::Lines, text::Keep::Line}) {
    const std::string clean = text::SanitizeText(text, keep);
    for (size_t i = 0; i < clean.size();) {
      size_t len = 0;
      const char32_t cp = text::DecodeRune(clean, i, &len);
      if (text::InvalidRune(cp, len)) abort();
      if (cp < 0x20 && cp != '\t' && !(cp == '\n' && keep != text::Keep::Line) &&
          !(cp == '\r' && keep == text::Keep::Layout)) {
        abort();
      }
      if ((cp >= 0x7F && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069)) abort();
      i += len;
    }
  }

  // A list table and the key/value tables.
  std::vector<std::vector<std::string>> rows(1);
  std::string cell;
  for (char ch : text) {
    if (ch == '\x1f') {
      rows.back().push_back(cell);
      cell.clear();
    } else if (ch == '\x1e') {
      rows.back().push_back(cell);
      cell.clear();
      rows.emplace_back();
    } else {
      cell += ch;
    }
  }
  rows.back().push_back(cell);
  if (rows.size() > 64) rows.resize(64);

  output::ListTableConfig cfg;
  cfg.Headers = rows[0];
  cfg.SeparateRows = separate;
  for (size_t i = 0; i < cfg.Headers.size(); ++i) {
    cfg.MaxWidths.push_back(i % 2 == 0 ? width : width / 2);
    cfg.Alignments.push_back(static_cast<output::Align>((align_bits >> (i % 4)) % 5));
  }
  std::vector<output::Row> table;
  output::KVPairs pairs;
  for (size_t r = 1; r < rows.size(); ++r) {
    output::Row row;
    for (size_t i = 0; i < rows[r].size(); ++i) {
      if (color_bits & (1u << (i % 8)))
        row.push_back(output::Colored(rows[r][i], static_cast<output::Color>(i % 5)));
      else
        row.emplace_back(rows[r][i]);
    }
    table.push_back(std::move(row));
    pairs.emplace_back(rows[r][0], rows[r].size() > 1 ? rows[r][1] : "");
  }
  std::ostringstream out;
  output::RenderListTable(out, cfg, table);
  output::RenderKVTable(out, pairs, width);
  output::RenderKVTableNoHeader(out, pairs, width);
  // No raw escape character from the cells may reach the terminal: every ESC
  // written is one the renderer added for a colour.
  const std::string s = out.str();
  for (size_t i = s.find('\x1b'); i != std::string::npos; i = s.find('\x1b', i + 1)) {
    if (s.compare(i, 2, "\x1b[") != 0) abort();
  }
  return 0;
}
