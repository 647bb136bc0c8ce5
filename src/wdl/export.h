#pragma once
// The tab-separated export of a workflow listing: a header line, then one
// line of seven cells per row.
#include <string>

#include <tl/expected.hpp>

#include "wdl/rows.h"

namespace wdl {

inline constexpr const char* kListFileHeader = "流程名称\t创建人\t创建时间\t来源\t标签\t价格\t描述";

// The export text, made at the size it comes to.
std::string WdlListFileText(const ListRows& rows);

// Creates or empties the file at `path` (mode 0666 before the umask) and
// writes the listing into it. Fails with "open|write|close <path>: <reason>".
tl::expected<void, std::string> WriteWdlListFile(const std::string& path, const ListRows& rows);

}  // namespace wdl
