#include "wdl/export.h"

#include <array>
#include <string_view>

#include "params/export_file.h"

namespace wdl {

std::string WdlListFileText(const ListRows& rows) {
  // The seven cells of row `i`.
  auto cells = [&rows](size_t i) {
    ListItem r = rows.Item(i);
    return std::array<std::string, 7>{r.DisplayName(), std::move(r.Creator), std::move(r.CreatedAt),
                                      std::move(r.Origin), std::move(r.Tags),    std::move(r.Price),
                                      std::move(r.Description)};
  };
  // Measured first, then written: a cell keeps its length in the export.
  size_t size = std::string_view(kListFileHeader).size() + 1;
  for (size_t i = 0; i < rows.size(); ++i) {
    for (const std::string& c : cells(i)) size += c.size() + 1;
  }
  std::string out;
  out.reserve(size);
  out += kListFileHeader;
  out += '\n';
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto row = cells(i);
    for (size_t c = 0; c < row.size(); ++c) {
      if (c > 0) out += '\t';
      out += params::ExportCell(row[c]);
    }
    out += '\n';
  }
  return out;
}

tl::expected<void, std::string> WriteWdlListFile(const std::string& path, const ListRows& rows) {
  return params::WriteExportFile(path, WdlListFileText(rows));
}

}  // namespace wdl
