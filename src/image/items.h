#pragma once
// The rows of an image listing, from the private list of a project
// (snake_case records) or from the public library's search (camelCase
// records), and their tab-separated export.
#include <cstdint>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "jsonv/value.h"
#include "output/table.h"
#include "output/text_rows.h"

namespace image {

// The tools cell of a private row holds this many entries at most.
inline constexpr size_t kListToolsShown = 5;

// One row; every field is text and may be empty.
struct ListItem {
  std::string Name{};
  std::string URL{};
  std::string Tags{};
  std::string ProgEnv{};
  std::string Creator{};
  std::string CreateTime{};
  std::string Description{};  // shortened
  std::string BuildType{};    // private images only
  std::string Tools{};        // private images only

  // The row as a record: name, url, tags, prog_env, creator, create_time,
  // description, then build_type and tools only when not empty.
  jsonv::Value ToJSON() const;
  // Its cells: the seven, or nine with the build type and the tools.
  std::vector<std::string> Cells(bool nine) const;
};

// The rows of a listing, held compactly: each row's cells in the order of
// ListItem's fields.
class ListRows {
 public:
  ListRows();

  // One row per record, appended in order (a null record reads as an empty
  // one), by the private or the public table.
  void Add(const jsonv::Array& records, bool is_public);
  void Add(const ListItem& item);
  // The first `rows` rows kept, those after them let go of.
  void DropTo(size_t rows);

  size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  ListItem Item(size_t i) const;
  // The cells of row `i` as the listing's table shows them (seven, or nine
  // with the build type and the tools), set in `row`.
  void TableCells(size_t i, bool nine, output::Row& row) const;
  // Whether a listing shows the build type and tools columns: when any row
  // has one of them, so every row keeps the same columns.
  bool HasBuildColumns() const { return build_columns_; }
  // The memory the rows take.
  size_t Bytes() const { return rows_.Bytes(); }

 private:
  output::TextRows rows_;
  size_t first_build_row_ = SIZE_MAX;  // the first row with a build type or tools
  bool build_columns_ = false;
};

// The column titles of a listing.
std::vector<std::string> ListHeaders(bool nine);

// The export text: the header line, then one line per row, cells separated
// by one tab, tabs and line breaks inside a cell turned into one blank.
std::string ImageListFileText(const ListRows& rows);

// Creates or empties the file at `path` and writes the export into it.
// Fails with "open|write|close <path>: <reason>".
tl::expected<void, std::string> WriteImageListFile(const std::string& path, const ListRows& rows);

}  // namespace image
