#pragma once
// The tab-separated export files of the list commands: one line per row,
// cells separated by one tab.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace params {

// A cell with every tab, carriage return and line feed turned into one
// space, so that a row stays one line of its cells.
std::string ExportCell(std::string_view s);

// The text of an export: the line `header`, then one line per row, its cells
// (`cells(i)` for row i) made single lines by ExportCell and separated by
// one tab. Made at the size it comes to: each row's cells are asked for
// twice, to measure the text and then to write it.
std::string ExportLines(std::string_view header, size_t rows,
                        const std::function<std::vector<std::string>(size_t i)>& cells);

// Writes `body` as the file at `path` (a new one with mode 0666 before the
// umask), replacing a file that stood there once the new text is whole; every
// write and the close are checked. A link or a special file at `path` is
// refused (platform::WriteWholeFile). Fails with "open <path>: <reason>",
// "write temporary copy of <path>: <reason>", "<path> is a symbolic link;
// refusing to follow it", "<path> is not a regular file", ... and before
// anything is opened a path the local file system would not keep as named
// (CheckLocalTarget) or that names a file held under another name
// (CheckNameOnDisk).
tl::expected<void, std::string> WriteExportFile(const std::string& path, std::string_view body);

}  // namespace params
