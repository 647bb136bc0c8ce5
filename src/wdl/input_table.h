#pragma once
// The batch input table of a workflow run: a CSV, TSV or XLSX file read into
// its header row and data rows of texts, one entity per row. Nothing is
// trimmed or converted here.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace wdl {

// A table's records, the header first, each of any width (XLSX rows may be
// shorter than the header). The texts of all cells stand one after another
// in one buffer: a cell costs its bytes and the offset where it ends, and a
// record no container of its own.
class InputTable {
 public:
  InputTable() = default;
  // From a header and data rows (tests).
  InputTable(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows);

  size_t records() const { return record_ends_.size(); }
  size_t data_rows() const { return records() == 0 ? 0 : records() - 1; }
  size_t cells() const { return cell_ends_.size(); }
  size_t width(size_t record) const { return record_ends_[record] - FirstCell(record); }
  std::string_view cell(size_t record, size_t col) const {
    const size_t i = FirstCell(record) + col;
    const size_t start = i == 0 ? 0 : cell_ends_[i - 1];
    return std::string_view(text_.data() + start, cell_ends_[i] - start);
  }

  // Building: room for this many cells and bytes, then each cell's text
  // appended (CellText, then EndCell) and each record closed.
  void Reserve(size_t cells, size_t bytes);
  std::string& CellText() { return text_; }
  size_t CellStart() const { return cell_ends_.empty() ? 0 : cell_ends_.back(); }
  void EndCell() { cell_ends_.push_back(static_cast<uint32_t>(text_.size())); }
  void AddCell(std::string_view text);
  void AddEmptyCells(size_t n) { cell_ends_.insert(cell_ends_.end(), n, static_cast<uint32_t>(text_.size())); }
  size_t OpenWidth() const { return cells() - (records() == 0 ? 0 : record_ends_.back()); }
  void EndRecord() { record_ends_.push_back(static_cast<uint32_t>(cells())); }
  // The first `n` records kept, with their cells; those after them dropped.
  void KeepRecords(size_t n);

 private:
  size_t FirstCell(size_t record) const { return record == 0 ? 0 : record_ends_[record - 1]; }

  // Within the readers' bounds, offsets fit 32 bits: the texts of a table
  // stay under 64 MiB, and so does the count of its cells.
  std::string text_;
  std::vector<uint32_t> cell_ends_;    // where each cell's text ends in text_
  std::vector<uint32_t> record_ends_;  // where each record's cells end in cell_ends_
};

inline constexpr const char* kTableUnsupported = "不支持该格式表格文件";
inline constexpr const char* kTableEmpty = "表格文件为空";

// The most data rows a table may hold: each row becomes a run of its own, and
// a table of a million short rows would otherwise build a request of
// hundreds of megabytes. More rows fail with "表格数据行数超过上限 100000".
inline constexpr size_t kMaxTableRows = 100000;

// The most cells a table may hold, its header's included: 99,999 data rows
// of 100 columns with their header, or 100,000 of 99 (100,000 of 100 are
// 10,000,100 cells with the header, one row too many). Each costs its offset
// of four bytes beside its text, and a 64 MiB file of separators alone holds
// 64 million empty ones. More fail with TooManyCells() as soon as the reader
// comes to the first cell past the bound.
inline constexpr size_t kMaxTableCells = 10000000;

// "table too large: more than 10000000 cells".
std::string TooManyCells();

// Picks the reader by the extension (after the last "." of the last path
// element, case ignored): .csv, .tsv or .xlsx; anything else fails with
// kTableUnsupported.
tl::expected<InputTable, std::string> ParseTableFile(const std::string& path);

// A delimited text file: "打开表格文件失败: ..." when it cannot be read,
// "读取表格文件失败: ..." for a malformed content or more than kMaxTableCells
// cells, kTableEmpty without records, "表格数据行数超过上限 100000" with more
// than kMaxTableRows data rows.
tl::expected<InputTable, std::string> ReadDelimited(const std::string& path, char separator);

// The records of delimited text: RFC 4180 quoting with lazy quotes (a quote
// inside a field is kept), fields never trimmed, CRLF inside quotes read as
// LF, empty lines skipped, and every record as wide as the first one (a
// wider one fails at its first field too many), kMaxTableCells cells at
// most. Errors are the reader's own text; no records give an empty table.
// Reading stops after `limit` records.
tl::expected<InputTable, std::string> ReadDelimitedText(std::string_view text, char separator,
                                                       size_t limit = SIZE_MAX);

// The first worksheet of a workbook: "打开 xlsx 失败: ..." when it cannot be
// opened, "读取 xlsx 失败: ..." when the sheet cannot be read, kTableEmpty
// without rows, "表格数据行数超过上限 100000" with more than kMaxTableRows
// data rows.
tl::expected<InputTable, std::string> ReadXLSX(const std::string& path);

}  // namespace wdl
