// vorn workflow task_info: one workflow task with its inputs, outputs, job
// steps and every shard's logs (src/wdl/task_info).
#include <ostream>

#include "cmd/commands.h"
#include "cmd/payload.h"
#include "cmd/workflow/helpers.h"
#include "cmd/workflow/task_tables.h"
#include "codes/try.h"
#include "output/table.h"
#include "output/text_form.h"
#include "output/width.h"
#include "wdl/task_info.h"

namespace cmd {
namespace {

// Fetches one workflow task as a single payload and prints it either as structured output or as a
// sectioned text view. TaskInfo builds the payload and hands it to Emit together with
// RenderWdlTaskInfoTable, which works from that payload alone: first the labelled lines, then
// inputs, outputs, the step table and each log entry. Sections without data are left out.
constexpr const char* kLong =
    "Query details of a WDL workflow task (submission info, inputs, outputs, runtime logs).\n\n"
    "Examples:\n"
    "  vorn workflow task_info 2085665045460115458\n"
    "  vorn workflow task_info 2085665045460115458 --output json";

std::vector<FlagDef> Defs() { return {WdlTaskIDDef(), WdlOutputDef()}; }
void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  return {.command = "workflow task_info",
          .description = "Query details of a WDL workflow task (task information, inputs, outputs, runtime logs)",
          .parameters = Parameters(Defs()),
          .output_schema = schema::TypeMap({{"task_id", "string"},
                                            {"status", "string"},
                                            {"wf_name", "string"},
                                            {"create_user", "string"},
                                            {"duration", "string"},
                                            {"sample_id", "string"},
                                            {"create_time", "string"},
                                            {"finish_time", "string"},
                                            {"expense", "string"},
                                            {"memo", "string"},
                                            {"inputs", "array"},
                                            {"outputs", "array"},
                                            {"steps", "object"},
                                            {"log_entries", "array"}})};
}

// Each pair is a printed label and the payload key it reads. The array order is the order of the
// lines on screen.
constexpr const char* kLines[][2] = {
    {"任务编号", "task_id"},    {"任务状态", "status"},      {"流程名称", "wf_name"},  {"创建人", "create_user"},
    {"分析时长", "duration"},   {"实体ID", "sample_id"},     {"创建时间", "create_time"}, {"完成时间", "finish_time"},
    {"费用", "expense"},        {"备注", "memo"}};

// A missing key or a value that is not an array yields a shared empty list, so callers can loop
// without a check. The list is static because a reference to it is returned and has to outlive the
// call.
const jsonv::Array& ListAt(const jsonv::Value& payload, const char* key) {
  static const jsonv::Array kNone;
  const jsonv::Value* v = payload.get(key);
  return v != nullptr && v->is_array() ? v->as_array() : kNone;
}

// Keys and headers run in parallel: the first key fills the column under the first header. A new
// column needs an entry in both.
void ListSection(std::ostream& w, const char* title, std::vector<std::string> headers, const jsonv::Array& items,
                 std::initializer_list<const char*> keys) {
  // Returning before the title is written keeps an empty section from leaving a lone heading.
  if (items.empty()) return;
  w << title << "\n";
  std::vector<output::Row> rows;
  for (const auto& it : items) {
    output::Row row;
    for (const char* key : keys) row.push_back(TextOf(it, key));
    rows.push_back(std::move(row));
  }
  output::ListTableConfig cfg;
  cfg.Headers = std::move(headers);
  output::RenderListTable(w, cfg, rows);
}

output::EmitResult RenderWdlTaskInfoTable(std::ostream& w, const jsonv::Value& payload) {
  for (const auto& [label, key] : kLines) {
    w << label << "：" << text::SanitizeText(TextOf(payload, key), text::Keep::Line) << "\n";
  }
  ListSection(w, "输入：", {"变量名", "类型", "取值"}, ListAt(payload, "inputs"), {"variable", "type", "value"});
  ListSection(w, "输出：", {"输出文件信息", "文件名称"}, ListAt(payload, "outputs"), {"category", "file_name"});
  if (const jsonv::Value* steps = payload.get("steps"); steps != nullptr && steps->is_object() &&
                                                         !steps->as_object().empty()) {
    w << "运行日志：\n";
    // If the steps cannot be decoded, an empty map is drawn instead, so the remaining log sections
    // are still printed.
    RenderWorkflowLogTable(w, wdl::DecodeStepMap(*steps).value_or(wdl::StepMap{}));
  }
  for (const auto& e : ListAt(payload, "log_entries")) {
    // The step label is sanitized because it goes into a heading. A missing shard number falls
    // back to a default value, so the null pointer from get is not dereferenced.
    w << "\n[" << text::SanitizeText(TextOf(e, "step_label"), text::Keep::Line) << " #"
      << output::DefaultText(e.get("shard_no") ? *e.get("shard_no") : jsonv::Value()) << " "
      << TextOf(e, "log_type") << "]\n";
    const std::string content = TextOf(e, "content");  // the log as it is
    if (content.empty()) {
      w << "（暂无日志内容）\n";
    } else {
      // Adds a line break only when the log lacks one: "a" gets it, "a\n" stays as it is. The
      // empty case is handled above because back() needs at least one character.
      w << content << (content.back() == '\n' ? "" : "\n");
    }
  }
  return {};
}

RunResult TaskInfo(const Run& run) {
  // The project itself is not used here; the call serves to stop the command with an error before
  // the task is fetched.
  VORN_TRY(CatalogueProject(run.ctx));
  VORN_TRY_ASSIGN(auto payload, wdl::BuildWdlTaskInfo(*run.ctx.client, run.args.front()));
  return Emit(run, jsonv::Value(std::move(payload)),
              {output::WithExitCode(0), output::WithTable(RenderWdlTaskInfoTable)});
}

}  // namespace

CommandDef WorkflowTaskInfo() {
  return {.use = "task_info <task-id>",
          .short_help = "Query details of a WDL workflow task",
          .long_help = kLong,
          .args = SchemaAwareExactArgs(1),
          .flags = Flags,
          .schema = Spec,
          .run = TaskInfo};
}

}  // namespace cmd
