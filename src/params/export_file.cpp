/*
 * Turns rows of cells into tab-separated text and writes such text to a file. The text is built
 * whole in memory before writing, and the path is checked before the write starts.
 */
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

std::string ExportLines(std::string_view header, size_t rows,
                        const std::function<std::vector<std::string>(size_t i)>& cells) {
  // ExportCell keeps a cell's length: the lines measure as their cells do.
  size_t size = header.size() + 1;
  // This pass only sizes the reservation; cells must therefore bear being called again for the
  // same row.
  for (size_t i = 0; i < rows; ++i) {
    for (const std::string& c : cells(i)) size += c.size() + 1;
  }
  std::string out;
  out.reserve(size);
  // The header goes in as given, so its own tabs separate the column titles.
  out.append(header);
  out += '\n';
  for (size_t i = 0; i < rows; ++i) {
    const std::vector<std::string> row = cells(i);
    for (size_t c = 0; c < row.size(); ++c) {
      if (c > 0) out += '\t';
      out += ExportCell(row[c]);
    }
    out += '\n';
  }
  return out;
}

tl::expected<void, std::string> WriteExportFile(const std::string& path, std::string_view body) {
  // Both checks come before the write, so a refused name leaves the disk untouched.
  if (auto named = CheckLocalTarget(path); !named) return named;
  if (auto named = CheckNameOnDisk(path, path); !named) return named;
  auto written = platform::WriteWholeFile(path, body, 0666);
  if (!written) return tl::unexpected(std::move(written.error()));
  return {};
}

}  // namespace params
