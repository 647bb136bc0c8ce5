// The pieces the analysis commands share (see analysis.h).
#include <algorithm>
#include <ostream>

#include "cmd/analysis/shared.h"
#include "codes/names.h"
#include "config/config.h"
#include "output/table.h"
#include "output/text_form.h"
#include "params/accessors.h"

namespace cmd {

// Holds the output pieces the analysis commands have in common. Both table renderers pass their
// headers to RenderTaskTable, which turns a payload's records into rows by position, not by field
// name. The order of the fields in a record must therefore match the order of the headers.
FlagDef AnalysisOutputDef() { return {.name = "output", .shorthand = "o", .help = "Output file path"}; }

namespace {

output::EmitResult RenderTaskTable(std::ostream& w, const jsonv::Value& payload, std::vector<std::string> headers) {
  if (!payload.is_object()) {
    w << output::DefaultText(payload) << "\n";
    return {};
  }
  const jsonv::Value* records = payload.get("records");
  auto is_item = [](const jsonv::Value& r) { return r.is_object(); };
  // One record that is not an object makes the whole list count as empty; this check is what lets
  // the loop below call as_object freely.
  if (records == nullptr || !records->is_array() || records->as_array().empty() ||
      !std::all_of(records->as_array().begin(), records->as_array().end(), is_item)) {
    w << "暂无数据\n";
    return {};
  }
  std::vector<output::Row> rows;
  for (const auto& r : records->as_array()) {
    output::Row row;
    // A value that is not text becomes an empty cell, which keeps later cells under their own
    // headers. Counts must therefore arrive as strings to be seen.
    for (const auto& m : r.as_object().members()) row.emplace_back(m.second.is_string() ? m.second.as_string() : "");
    rows.push_back(std::move(row));
  }
  output::ListTableConfig cfg;
  cfg.Headers = std::move(headers);
  output::RenderListTable(w, cfg, rows);
  w << params::PaginationHint(payload);
  return {};
}

}  // namespace

output::EmitResult RenderOfflineParentTable(std::ostream& w, const jsonv::Value& payload) {
  return RenderTaskTable(w, payload, {"任务编号", "任务名称", "创建人", "任务数", "创建时间"});
}

output::EmitResult RenderOfflineSubTaskTable(std::ostream& w, const jsonv::Value& payload) {
  return RenderTaskTable(w, payload,
                         {"任务编号", "任务名称", "状态", "项目编号", "代码名称", "创建人", "创建时间", "更新时间",
                          "计算资源", "费用", "分析镜像"});
}

void WriteRunLog(std::ostream& w, const std::string& log, bool always) {
  if (log.empty() && !always) return;
  w << "运行日志：\n";
  if (!log.empty()) w << log << "\n";
}

}  // namespace cmd
