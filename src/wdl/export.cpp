#include "wdl/export.h"

#include <ostream>
#include <sstream>

#include "params/text.h"
#include "platform/local_files.h"

namespace wdl {

std::string ExportCell(const std::string& s) {
  std::string out = s;
  for (char& c : out) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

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
  const std::string body = std::move(text).str();

  auto written = platform::WriteWholeFile(path, body, 0666);
  if (!written) return tl::unexpected(written.error().Text(path, params::SysErrorText));
  return {};
}

}  // namespace wdl
