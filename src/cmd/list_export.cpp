/*
 * Closes an export by turning the result of the write into either an error or an emitted summary;
 * `rows` appears only in the message and `total` only in the payload, so the two may differ.
 */
#include "cmd/list_export.h"

namespace cmd {

RunResult EmitListExport(const Run& run, const tl::expected<void, std::string>& written, int failed_code,
                         const std::string& path, size_t rows, int64_t total) {
  if (!written) return tl::unexpected(Fail(failed_code, "写入文件失败: " + written.error()));
  const std::string message = "已导出 " + std::to_string(rows) + " 条记录到 " + path;
  jsonv::Object payload = jsonv::Object::Map();
  payload.set("file", path);
  payload.set("total", static_cast<long long>(total));
  return Emit(run, payload,
              {output::WithExitCode(0), output::WithMessage(message), output::WithTable(output::LineTable(message))});
}

}  // namespace cmd
