#pragma once
// Bordered ASCII tables: list tables, key/value tables and TruncateMiddle.
//
//   +-----+------+
//   |KEY  |VALUE |
//   +-----+------+
//   |name |  abc |
//   +-----+------+
//
// Widths are terminal cells (see width.h). Every cell is cleaned with
// SanitizeCellText before it is measured, so text from the server or from a
// file cannot drive the terminal; a colour the program wants on a cell is
// given with Colored() and added by the renderer after the cleaning (a raw
// escape character inside a cell's text shows as U+FFFD).
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace output {

enum class Align { Default, Left, Center, Right, Justify };

enum class Color { None, Red, Green, Yellow, Blue };

// One table cell: its text (cleaned when drawn) and an optional colour.
struct Cell {
  Cell() = default;
  Cell(std::string t) : text(std::move(t)) {}
  Cell(std::string_view t) : text(t) {}
  Cell(const char* t) : text(t) {}

  std::string text;
  Color color = Color::None;
};

// A cell drawn in a terminal colour: each line of its (cleaned, cut) text
// wrapped in ESC "[3Xm" and ESC "[0m".
Cell Colored(std::string text, Color color);

// The widest a column without a limit of its own is padded to, in cells. A
// longer line in it is written whole, followed by its one blank, and sets
// the width of no other cell.
inline constexpr int kMaxPaddedWidth = 1024;

struct ListTableConfig {
  std::vector<std::string> Headers;
  // Largest display width of column i; 0, negative or missing: no limit
  // (cells are not cut, and the column is padded to kMaxPaddedWidth at most).
  std::vector<int> MaxWidths;
  // Alignment of the data cells of column i; missing or Default: left.
  std::vector<Align> Alignments;
  // A rule between consecutive data rows.
  bool SeparateRows = false;
};

using Row = std::vector<Cell>;
using KVPairs = std::vector<std::pair<std::string, std::string>>;

// A list table. Header cells are left-aligned and upper-cased; a row shorter
// than the header row gets empty cells, a longer one adds unnamed columns.
// A table with neither headers nor cells writes nothing.
void RenderListTable(std::ostream& w, const ListTableConfig& cfg, const std::vector<Row>& rows);
// The rows of a table too long to hold whole: row `i` as the source makes
// it, valid until the next call.
using RowSource = std::function<const Row&(size_t i)>;
// The same table of `rows` rows that `source` makes one at a time: each row
// is asked for twice, to measure the columns and then to draw it.
void RenderListTable(std::ostream& w, const ListTableConfig& cfg, size_t rows, const RowSource& source);

// Two-column key/value tables: keys left-aligned and never cut, values
// right-aligned and cut to `maxValWidth` when that is above 0.
// With the header row KEY / VALUE:
void RenderKVTable(std::ostream& w, const KVPairs& pairs, int maxValWidth);
// Without a header row (and without a header rule): top border, rows,
// bottom border; no pairs write nothing.
void RenderKVTableNoHeader(std::ostream& w, const KVPairs& pairs, int maxValWidth);

// A text that fits `maxDisplayWidth` cells: line breaks become blanks; a text
// that fits is kept; widths 1 to 3 cut it without dots; otherwise it keeps
// the beginning of the text and appends "...". Ambiguous-width characters
// count two cells only under an East Asian locale (LocaleAmbiguousWide), in
// the cutting of widths 1 to 3 as tables count them.
std::string TruncateMiddle(std::string_view s, int maxDisplayWidth);
std::string TruncateMiddle(std::string_view s, int maxDisplayWidth, bool ambiguous_wide);

}  // namespace output
