/*
 * Turns listing rows into tab-separated lines, one row's cells per callback, and writes the whole
 * text to a file.
 */
#include "wdl/export.h"

#include <vector>

#include "params/export_file.h"

namespace wdl {

std::string WdlListFileText(const ListRows& rows) {
  return params::ExportLines(kListFileHeader, rows.size(), [&rows](size_t i) {
    ListItem r = rows.Item(i);
    // Braces evaluate left to right, so DisplayName() reads the row before its fields are moved
    // out.
    return std::vector<std::string>{r.DisplayName(), std::move(r.Creator), std::move(r.CreatedAt),
                                    std::move(r.Origin), std::move(r.Tags),    std::move(r.Price),
                                    std::move(r.Description)};
  });
}

tl::expected<void, std::string> WriteWdlListFile(const std::string& path, const ListRows& rows) {
  return params::WriteExportFile(path, WdlListFileText(rows));
}

}  // namespace wdl
