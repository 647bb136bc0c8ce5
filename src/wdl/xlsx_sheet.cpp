// The worksheet part's reader: rows and cells as they stream past.
#include <algorithm>
#include <charconv>
#include <optional>

#include "text/untrusted.h"
#include "wdl/xlsx_numfmt.h"
#include "wdl/xlsx_parts.h"

namespace wdl::xlsxparts {
namespace {

// A sheet's limits.
constexpr long kMaxRows = 1048576;
constexpr long kMaxColumns = 16384;

// The number of a row: -1 for a text that is no number; kMaxRows + 1 for
// any number past the last row.
long RowNumber(std::string_view s) {
  if (s.empty() || s.find_first_not_of("0123456789") != std::string_view::npos) return -1;
  s.remove_prefix(std::min(s.find_first_not_of('0'), s.size()));
  if (s.size() > 7) return kMaxRows + 1;
  long n = 0;
  std::from_chars(s.data(), s.data() + s.size(), n);
  return std::min(n, kMaxRows + 1);
}

// A shared string's index; -1 for a text that is no index.
long Index(const std::string& s) {
  long n = -1;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  return ec == std::errc() && p == s.data() + s.size() ? n : -1;
}

}  // namespace

void Sheet::Start(std::string_view name, int depth, const xlsxml::Attributes& attrs) {
  open_ = depth + 1;
  if (depth == 1 && name == "sheetData") {
    in_data_ = true;
  } else if (depth == 2 && in_data_ && name == "row") {
    StartRow(attrs);
  } else if (depth == 3 && in_row_ && name == "c") {
    StartCell(attrs);
  } else if (depth == 4 && in_cell_ && name == "v") {
    value_depth_ = depth;
  } else if (depth == 4 && in_cell_ && name == "is") {
    inline_.Begin(depth);
  } else if (in_cell_) {
    inline_.Start(name, depth);
  }
}

void Sheet::End(std::string_view name, int depth) {
  open_ = depth;
  if (depth == 1) {
    in_data_ = false;
  } else if (depth == 2) {
    if (!in_row_) return;
    if (table_.OpenWidth() > 0) filled_ = table_.records() + 1;
    table_.EndRecord();
    in_row_ = false;
  } else if (depth == 3 && in_cell_) {
    EndCell();
    in_cell_ = false;
  } else if (in_cell_) {
    if (depth == value_depth_) value_depth_ = -1;
    inline_.End(name, depth);
  }
}

void Sheet::Text(std::string_view piece) {
  if (!in_cell_) return;
  if (value_depth_ >= 0 && open_ == value_depth_ + 1) {
    value_ += piece;
    if (!budget_.Fits(value_.size())) Fail(kTooLarge);
  } else if (!inline_.Text(piece, open_, budget_)) {
    Fail(kTooLarge);
  }
}

void Sheet::StartRow(const xlsxml::Attributes& attrs) {
  const char* r = attrs.Get("r");
  const long last = static_cast<long>(table_.records());
  const long number = r == nullptr ? last + 1 : RowNumber(r);
  const std::string shown = r == nullptr ? std::to_string(number) : text::CapQuoted(r);
  if (number > kMaxRows) return Fail("row " + shown + " beyond the sheet's last row");
  if (number <= last) return Fail("row " + shown + " out of order");
  // The rows of a gap, empty (their offsets are bounded by the sheet's rows).
  for (long n = last + 1; n < number; ++n) table_.EndRecord();
  in_row_ = true;
  next_column_ = 0;
}

void Sheet::StartCell(const xlsxml::Attributes& attrs) {
  const char* r = attrs.Get("r");
  ref_ = r == nullptr ? "" : r;
  if (r == nullptr) {
    if (next_column_ >= kMaxColumns) return Fail("cell beyond column XFD");
    column_ = next_column_;
  } else {
    // "B12": the column's letters, then the row's digits.
    size_t i = 0;
    long col = 0;
    for (; i < ref_.size() && ref_[i] >= 'A' && ref_[i] <= 'Z' && col <= kMaxColumns; ++i) {
      col = col * 26 + (ref_[i] - 'A' + 1);
    }
    if (i == 0) return Fail("cell " + text::CapQuoted(ref_) + " out of order");
    if (col > kMaxColumns || RowNumber(std::string_view(ref_).substr(i)) > kMaxRows) {
      return Fail("cell " + text::CapQuoted(ref_) + " beyond the sheet's limits");
    }
    column_ = col - 1;
  }
  if (column_ < next_column_) return Fail("cell " + text::CapQuoted(ref_) + " out of order");
  next_column_ = column_ + 1;
  const char* t = attrs.Get("t");
  const char* s = attrs.Get("s");
  type_ = t == nullptr ? "" : t;
  style_ = s == nullptr ? "" : s;
  value_.clear();
  value_depth_ = -1;
  inline_.Reset();
  in_cell_ = true;
}

// A code that cannot show the number leaves it as stored.
std::string Sheet::Shown(const std::string& stored) const {
  const std::optional<double> value = XlsxStoredNumber(stored);
  if (!value) return stored;  // no number: kept as it is
  const XlsxNumberFormat* format = formats_.Of(style_);
  std::optional<std::string> shown;
  if (format != nullptr) shown = format->Show(*value, formats_.date1904);
  return shown ? *std::move(shown) : XlsxGeneralText(*value);
}

void Sheet::EndCell() {
  std::string own;
  std::string_view text;
  if (type_ == "s") {
    const long i = Index(value_);
    if (i < 0 || static_cast<size_t>(i) >= shared_.size()) {
      return Fail("cell " + text::CapQuoted(ref_) + ": no shared string " + text::CapQuoted(value_));
    }
    text = shared_.at(static_cast<size_t>(i));
  } else {
    if (type_ == "inlineStr") {
      own = std::move(inline_.text());
    } else if (type_ == "b") {
      own = value_ == "1" ? "TRUE" : "FALSE";
    } else if (type_ == "str" || type_ == "e" || type_ == "d") {
      own = std::move(value_);
    } else {
      own = Shown(value_);
    }
    text = own;
  }
  // Past the header's width (the first row's) a later row gets no empty
  // cells: a cell there that would need them is left out, as the table has
  // no column for it anyway.
  const size_t width = table_.records() == 0 ? static_cast<size_t>(kMaxColumns) : table_.width(0);
  const size_t column = static_cast<size_t>(column_);
  const size_t open = table_.OpenWidth();
  if (text.empty() || (column > width && column > open)) return;
  // The empty cells before it, then the cell.
  if (table_.cells() + (column + 1 - open) > kMaxTableCells) return Fail(TooManyCells());
  if (!budget_.Take(text.size())) return Fail(kTooLarge);
  table_.AddEmptyCells(column - open);
  table_.AddCell(text);
}

InputTable Sheet::Table() && {
  table_.KeepRecords(filled_);
  return std::move(table_);
}

}  // namespace wdl::xlsxparts
