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

struct InputTable {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;  // XLSX rows may be shorter than the header
};

inline constexpr const char* kTableUnsupported = "不支持该格式表格文件";
inline constexpr const char* kTableEmpty = "表格文件为空";

// The most data rows a table may hold: each row becomes a run of its own, and
// a table of a million short rows would otherwise build a request of
// hundreds of megabytes. More rows fail with "表格数据行数超过上限 100000".
inline constexpr size_t kMaxTableRows = 100000;

// The most cells a delimited table may hold, its header's included: each is
// kept as a text of its own, and a 64 MiB file of separators alone holds 64
// million empty ones. More fail with "table too large: more than 2000000
// cells" as soon as the reader comes to the first cell past the bound.
inline constexpr size_t kMaxTableCells = 2000000;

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
// most. Errors are the reader's own text; no records give an empty list.
// Reading stops after `limit` records.
tl::expected<std::vector<std::vector<std::string>>, std::string> ReadDelimitedText(std::string_view text,
                                                                                   char separator,
                                                                                   size_t limit = SIZE_MAX);

// The first worksheet of a workbook: "打开 xlsx 失败: ..." when it cannot be
// opened, "读取 xlsx 失败: ..." when the sheet cannot be read, kTableEmpty
// without rows, "表格数据行数超过上限 100000" with more than kMaxTableRows
// data rows.
tl::expected<InputTable, std::string> ReadXLSX(const std::string& path);

}  // namespace wdl
