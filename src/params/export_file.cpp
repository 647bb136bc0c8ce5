#include "params/export_file.h"

#include "params/local_target.h"
#include "params/text.h"
#include "platform/local_files.h"

namespace params {

std::string ExportCell(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

tl::expected<void, std::string> WriteExportFile(const std::string& path, std::string_view body) {
  if (auto named = CheckLocalTarget(path); !named) return named;
  auto written = platform::WriteWholeFile(path, body, 0666);
  if (!written) return tl::unexpected(std::move(written.error()));
  return {};
}

}  // namespace params
