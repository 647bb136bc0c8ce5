#pragma once
// The rows of an XLSX workbook's first worksheet as a table of texts, read
// with libzip and streamed through expat (xlsx_xml.h): shared, inline and
// rich-text strings as their text, booleans
// as TRUE/FALSE, error cells as their code, numbers as their cell's number
// format shows them (xlsx_numfmt.h): dates as dates, percentages with their
// sign; under General, "@" or a format that cannot be read or cannot show
// the number, as stored (shortest form, at most 15 significant digits).
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "wdl/input_table.h"

namespace wdl {

struct XlsxFailure {
  bool opening = false;  // the workbook itself, not its first sheet
  std::string text;
};

// Rows from the first, in row order, each a record of the table: a gap in
// the row numbers gives empty rows, a gap between cells empty texts;
// trailing empty cells of a row and trailing empty rows are left out, and
// so are the cells of later rows that would need empty cells past the first
// row's width. A cell or row beyond the sheet's limits (1,048,576 rows,
// 16,384 columns) fails the read, and so do cells whose texts take more
// than 64 MiB, a shared string counted in every cell that shows it, shared
// strings of more than 64 MiB and styles that take more ("table larger than
// 64 MiB"), more than kMaxTableCells cells ("table too large: more than
// 10000000 cells") and more than 10,000,000 shared strings ("too many
// shared strings: more than 10000000"). A workbook in which more than
// 10,000 central-directory headers could stand fails to open before libzip
// reads it ("workbook has too many entries: more than 10000").
// libzip is loaded on the first call; when it cannot be, the workbook fails
// to open and the failure says why.
tl::expected<InputTable, XlsxFailure> ReadFirstSheetRows(std::string_view workbook);

// A numeric cell's stored text as shown: the shortest decimal form of the
// number, or its 15-digit rounding where more digits are stored; a text that
// is no finite number ("NaN", "INF") stays as it is.
std::string XlsxNumberText(const std::string& stored);

}  // namespace wdl
