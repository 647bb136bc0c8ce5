#include "wdl/export.h"

#include <ostream>
#include <sstream>

#include "params/export_file.h"

namespace wdl {

using params::ExportCell;

void RenderWdlListFile(std::ostream& w, const std::vector<ListItem>& rows) {
  w << kListFileHeader << "\n";
  for (const ListItem& r : rows) {
    w << ExportCell(r.DisplayName()) << '\t' << ExportCell(r.Creator) << '\t' << ExportCell(r.CreatedAt) << '\t'
      << ExportCell(r.Origin) << '\t' << ExportCell(r.Tags) << '\t' << ExportCell(r.Price) << '\t'
      << ExportCell(r.Description) << "\n";
  }
}

tl::expected<void, std::string> WriteWdlListFile(const std::string& path, const std::vector<ListItem>& rows) {
  std::ostringstream text;
  RenderWdlListFile(text, rows);
  return params::WriteExportFile(path, text.str());
}

}  // namespace wdl
