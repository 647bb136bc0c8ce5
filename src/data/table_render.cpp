/*
 * Writes a page of the table list, or of one table's records, as a text table followed by a paging
 * line. Both views build headers and rows for the same list renderer, and both write a short note
 * and stop when they have nothing to lay out. Rows are expected to be cut to the page already; the
 * total and page numbers serve only the paging line.
 */
#include "data/table_render.h"

#include <ostream>

#include "output/table.h"
#include "params/accessors.h"

namespace data {
namespace {

void WritePageHint(std::ostream& w, int64_t total, int64_t page, int64_t page_size) {
  jsonv::Object m;
  m.set("total", jsonv::Value(static_cast<long long>(total)));
  m.set("page", jsonv::Value(static_cast<long long>(page)));
  m.set("page_size", jsonv::Value(static_cast<long long>(page_size)));
  w << params::PaginationHint(m);
}

}  // namespace

void RenderTableList(std::ostream& w, const std::vector<TableListItem>& page_rows, int64_t total, int64_t page,
                     int64_t page_size) {
  // The paging line is left out too, so a page beyond the end shows no total.
  if (page_rows.empty()) {
    w << "(no table data)\n";
    return;
  }
  output::ListTableConfig cfg;
  cfg.Headers = {"Name", "Creator", "Create Time"};
  std::vector<output::Row> rows;
  rows.reserve(page_rows.size());
  for (const auto& r : page_rows) rows.push_back({r.name, r.creator, r.create_date});
  output::RenderListTable(w, cfg, rows);
  WritePageHint(w, total, page, page_size);
}

void RenderTableContent(std::ostream& w, const std::optional<std::vector<ExcelColumn>>& columns,
                        const jsonv::Array& records, int64_t total, int64_t page, int64_t page_size) {
  // Absent columns and columns that all lack a key end in the same note, even when there are
  // records.
  std::vector<ExcelColumn> visible = columns ? VisibleColumns(*columns) : std::vector<ExcelColumn>{};
  if (visible.empty()) {
    w << "(no table column info)\n";
    return;
  }
  output::ListTableConfig cfg;
  for (const auto& c : visible) cfg.Headers.push_back(ColumnHeading(c));
  std::vector<output::Row> rows;
  rows.reserve(records.size());
  for (const auto& rec : records) {
    output::Row row;
    // Cells follow the same `visible` order as the headers, which is what keeps each value under
    // its heading.
    for (const auto& c : visible) row.emplace_back(RecordCellText(rec, c.mongo_key));
    rows.push_back(std::move(row));
  }
  output::RenderListTable(w, cfg, rows);
  WritePageHint(w, total, page, page_size);
}

}  // namespace data
