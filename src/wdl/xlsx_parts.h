#pragma once
// The readers of a workbook's parts (shared strings, styles, the sheet) for
// xlsx.cpp: each an XML event handler that keeps only what the table needs,
// each within a budget of its own.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wdl/input_table.h"
#include "wdl/xlsx.h"
#include "wdl/xlsx_numfmt.h"
#include "wdl/xlsx_xml.h"

namespace wdl::xlsxparts {

// What each of a workbook's parts may take as read: the texts of the shared
// strings, the styles, and the texts of the table's cells, each shared
// string counted in every cell that shows it. Past it the read stops (a
// workbook of a few kilobytes can name a long text in every cell): a
// workbook stands for no more text than a CSV file may hold.
inline constexpr size_t kMaxTableBytes = size_t{64} << 20;
inline constexpr const char* kTooLarge = "table larger than 64 MiB";

// The most shared strings a workbook may list: as many as the cells of a
// table, each of which could show a string of its own. Each costs the
// offset of four bytes beside its text.
inline constexpr size_t kMaxSharedStrings = kMaxTableCells;
std::string TooManySharedStrings();

// Whether a part's failure is one of the bounds above (or TooManyCells()),
// which names no part.
bool PastABound(const std::string& failure);

class Budget {
 public:
  // Takes n bytes; false (taking nothing) when they do not fit.
  bool Take(size_t n) {
    if (n > kMaxTableBytes - used_) return false;
    used_ += n;
    return true;
  }
  bool Fits(size_t n) const { return n <= kMaxTableBytes - used_; }

 private:
  size_t used_ = 0;
};

// The cell styles' number formats and the workbook's date system. Each
// custom code is read once, when the styles are, not for every cell, and
// each cell style points at its format once the styles are read: a cell
// finds its format by its style's index, whatever ids the workbook chose.
struct Formats {
  Formats() = default;
  // Not copied: the styles point into its own list of codes.
  Formats(const Formats&) = delete;
  Formats& operator=(const Formats&) = delete;

  // The custom codes by format id, in the order read until Resolve sorts
  // them (of two with one id the later one holds).
  std::vector<std::pair<int, XlsxNumberFormat>> custom;
  std::vector<int> style_ids;                   // format id by cell style, until Resolve
  std::vector<const XlsxNumberFormat*> styles;  // format by cell style (null for none)
  bool date1904 = false;

  // Points each cell style at its custom or built-in format.
  void Resolve();
  // The number format of a cell style; null for none.
  const XlsxNumberFormat* Of(std::string_view style) const;
};

// The text of a string item (<si>, <is>) whose element lies at `depth`: its
// <t>, and the <t> of each run (<r>); phonetic hints are left out.
class ItemText {
 public:
  void Begin(int depth) {
    Reset();
    depth_ = depth;
  }
  void Reset() {
    depth_ = run_ = t_ = -1;
    text_.clear();
  }
  void Start(std::string_view name, int depth);
  void End(std::string_view name, int depth);
  // Appends a piece when it belongs to the item; false when the budget has
  // no room for the text so far.
  bool Text(std::string_view piece, int open, const Budget& budget);
  std::string& text() { return text_; }

 private:
  int depth_ = -1;
  int run_ = -1, t_ = -1;  // depths of the open <r> and <t>
  std::string text_;
};

// The shared strings, held compactly as the cells of one record of a table
// (their texts one after another, an offset each): at most kMaxTableBytes
// of text and kMaxSharedStrings strings.
class SharedStrings : public xlsxml::Handler {
 public:
  void Start(std::string_view name, int depth, const xlsxml::Attributes& attrs) override;
  void End(std::string_view name, int depth) override;
  void Text(std::string_view piece) override;
  size_t size() const { return strings_.cells(); }
  std::string_view at(size_t i) const { return strings_.cell(0, i); }

 private:
  Budget budget_;
  InputTable strings_;
  ItemText item_;
  bool in_item_ = false;
  int open_ = 0;
};

class Styles : public xlsxml::Handler {
 public:
  explicit Styles(Formats& formats) : formats_(formats) {}
  void Start(std::string_view name, int depth, const xlsxml::Attributes& attrs) override;
  void End(std::string_view name, int depth) override;
  void Text(std::string_view) override {}

 private:
  Budget budget_;  // of the codes and the styles as held
  Formats& formats_;
  enum class List { kNone, kNumFmts, kCellXfs };
  List list_ = List::kNone;  // the open list of depth 1
};

// The rows of a worksheet, read straight into a table: a gap in the row
// numbers gives empty rows, a gap between cells empty texts; trailing empty
// cells and rows are left out, and so are the cells of later rows that
// would need empty cells past the first row's width (the table has no
// column for them). The cells' texts take at most kMaxTableBytes, and the
// table at most kMaxTableCells cells (TooManyCells()).
class Sheet : public xlsxml::Handler {
 public:
  Sheet(const SharedStrings& shared, const Formats& formats) : shared_(shared), formats_(formats) {}
  void Start(std::string_view name, int depth, const xlsxml::Attributes& attrs) override;
  void End(std::string_view name, int depth) override;
  void Text(std::string_view piece) override;
  InputTable Table() &&;

 private:
  void StartRow(const xlsxml::Attributes& attrs);
  void StartCell(const xlsxml::Attributes& attrs);
  void EndCell();
  std::string Shown(const std::string& stored) const;

  Budget budget_;  // of the cells' texts
  const SharedStrings& shared_;
  const Formats& formats_;
  InputTable table_;
  size_t filled_ = 0;  // records up to the last one with a cell
  bool in_data_ = false, in_row_ = false, in_cell_ = false;
  int open_ = 0;
  long column_ = 0, next_column_ = 0;
  std::string ref_, type_, style_, value_;
  int value_depth_ = -1;
  ItemText inline_;
};

}  // namespace wdl::xlsxparts
