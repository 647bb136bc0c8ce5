#pragma once
// One table's columns and one page of its records, as the platform sends
// them, and the text of a record's cell.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "jsonv/value.h"

namespace data {

// One column of a table.
struct ExcelColumn {
  std::string mongo_key;  // key of the column's value in each record
  std::string title;      // heading; left out of JSON when empty
  int64_t sorted = 0;     // display position; left out of JSON when 0
};

// The columns of an answer's `data` (an object whose `columns` is a list of
// column objects; other keys ignored). None (nullopt) when data is absent or
// null or has no columns (or null there). In a column `mongoKey` and `title`
// must be texts or null and `sorted` a JSON integer or null.
tl::expected<std::optional<std::vector<ExcelColumn>>, std::string> DecodeExcelColumns(const jsonv::Value* data);

// One page of records and the total the platform reports.
struct ExcelContent {
  jsonv::Array records;  // objects (null elements kept as null)
  int64_t total = 0;
};

// The records of an answer's `data` (an object with `records`, a list of
// objects or null, and `total`, a JSON integer or null). A total of 0 with
// records counts the records.
tl::expected<ExcelContent, std::string> DecodeExcelContent(const jsonv::Value* data);

// The columns as JSON: null for none, else a list of records (mongoKey,
// title and sorted, the last two left out when empty).
jsonv::Value ColumnsToJSON(const std::optional<std::vector<ExcelColumn>>& columns);

// The columns shown: those with a mongoKey, in order, then stably sorted by
// `sorted` (smallest first).
std::vector<ExcelColumn> VisibleColumns(const std::vector<ExcelColumn>& columns);

// The heading of a column: its title, else its mongoKey.
std::string ColumnHeading(const ExcelColumn& c);

// The cell of a record under a key: its default text form ("-" when the key
// is missing, the value null or an empty text).
std::string RecordCellText(const jsonv::Value& record, const std::string& key);

}  // namespace data
