#pragma once
// The end of a list command that exported its rows to a file instead of
// printing them.
#include <cstddef>
#include <cstdint>
#include <string>

#include <tl/expected.hpp>

#include "cmd/command.h"

namespace cmd {

// A failed write becomes `failed_code` with "写入文件失败: <reason>";
// otherwise emits {"file": path, "total": total} with the message
// "已导出 <rows> 条记录到 <path>", which the table format prints alone.
RunResult EmitListExport(const Run& run, const tl::expected<void, std::string>& written, int failed_code,
                         const std::string& path, size_t rows, int64_t total);

}  // namespace cmd
