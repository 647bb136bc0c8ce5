#pragma once
// The table-format views of `vorn table ls/find` and `vorn table info`.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <vector>

#include "data/table_content.h"
#include "data/table_entries.h"
#include "jsonv/value.h"

namespace data {

// "(no table data)" for an empty page; else the NAME / CREATOR / CREATE TIME
// list and the paging line.
void RenderTableList(std::ostream& w, const std::vector<TableListItem>& page_rows, int64_t total, int64_t page,
                     int64_t page_size);

// "(no table column info)" when no column has a mongoKey; else one column
// per visible column (by `sorted`), one row per record, and the paging line.
void RenderTableContent(std::ostream& w, const std::optional<std::vector<ExcelColumn>>& columns,
                        const jsonv::Array& records, int64_t total, int64_t page, int64_t page_size);

}  // namespace data
