// vorn workflow task_log: a workflow task's job steps, narrowed by a step
// name, or one shard's stdout, stderr, script or intermediate files.
#include <ostream>

#include "cmd/commands.h"
#include "cmd/workflow/helpers.h"
#include "cmd/workflow/task_tables.h"
#include "codes/names.h"
#include "codes/try.h"
#include "config/config.h"
#include "data/values.h"
#include "output/table.h"
#include "params/accessors.h"
#include "wdl/task_info.h"
#include "wdl/task_logs.h"

namespace cmd {
namespace {

// Shows a task's job steps or the output of one shard. TaskLog fetches the step map first, since
// both paths need it: without a log switch the map is printed, whole or filtered by name, and with
// one ServeShard finds the shard's log path in the map and fetches what lies there. Three Emit
// functions shape the results, each pairing a payload with a table callback. Failures found here,
// apart from a missing name, are wrapped by LogFailed.
constexpr const char* kLong =
    "Query runtime logs of a WDL workflow task (job step table, "
    "stdout/stderr/script/intermediate).\n\n"
    "Examples:\n"
    "  vorn workflow task_log 2085665045460115458\n"
    "  vorn workflow task_log 2085665045460115458 --stdout\n"
    "  vorn workflow task_log 2085665045460115458 --output json";

// Declares a switch whose absence means false, and says so in the schema as well.
FlagDef LogSwitch(const char* name, const char* help) {
  return {.name = name, .kind = FlagKind::Bool, .help = help, .schema_default = jsonv::Value(false)};
}

std::vector<FlagDef> Defs() {
  return {
      WdlTaskIDDef(),
      {.name = "name", .shorthand = "n", .help = "Filter by step name (format: stepName or stepName-shardNo)"},
      LogSwitch("stdout", "Show stdout of the specified step"),
      LogSwitch("stderr", "Show stderr of the specified step"),
      LogSwitch("script", "Show script of the specified step (owner only)"),
      LogSwitch("intermediate", "List intermediate files of the specified step"),
      WdlOutputDef(),
  };
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  return {.command = "workflow task_log",
          .description =
              "Query runtime logs of a WDL workflow task (job step table, stdout/stderr/script/intermediate)",
          .parameters = Parameters(Defs()),
          .output_schema = schema::TypeMap({{"task_id", "string"},
                                            {"steps", "object"},
                                            {"content", "string"},
                                            {"log_type", "string"},
                                            {"files", "array"}})};
}

// Gives plain error texts, such as those from the name parser, one common error code, with the
// text kept as the detail.
codes::CliError LogFailed(const std::string& error) {
  return codes::New(codes::kTaskLogFailed, codes::ErrorDetail(error));
}

// Serves both the full and the filtered step map, so the two outputs have the same form. The map
// is copied into the callback because the caller's map is a local.
RunResult EmitSteps(const Run& run, const std::string& task_id, const wdl::StepMap& steps) {
  jsonv::Object payload = jsonv::Object::Map();
  payload.set("task_id", task_id);
  payload.set("steps", wdl::StepMapValue(steps));
  return Emit(run, jsonv::Value(std::move(payload)),
              {output::WithExitCode(0),
               output::WithTable([steps](std::ostream& w, const jsonv::Value&) -> output::EmitResult {
                 RenderWorkflowLogTable(w, steps);
                 return {};
               })});
}

// The payload keeps the content exactly as fetched, while the table prints the version returned by
// Shown. That version is computed when the lambda is created, so the callback needs no reference
// to run.
RunResult EmitLogContent(const Run& run, const std::string& task_id, const std::string& log_type,
                         const std::string& content) {
  jsonv::Object payload = jsonv::Object::Map();
  payload.set("task_id", task_id);
  payload.set("log_type", log_type);
  payload.set("content", content);
  return Emit(run, jsonv::Value(std::move(payload)),
              {output::WithExitCode(0),
               output::WithTable([content = run.ctx.Shown(content)](std::ostream& w,
                                                                    const jsonv::Value&) -> output::EmitResult {
                 // The log as it is (cleaned on a terminal).
                 if (content.empty()) {
                   w << "（暂无日志内容）\n";
                 } else {
                   w << content << (content.back() == '\n' ? "" : "\n");
                 }
                 return {};
               })});
}

// Bookkeeping files are dropped from the table only; the payload carries list.raw, which this
// filter does not touch. With five files of which two are bookkeeping, the table has three rows.
RunResult EmitIntermediate(const Run& run, const std::string& task_id, const wdl::IntermediateList& list) {
  std::vector<output::Row> rows;
  for (const auto& f : list.files) {
    if (wdl::IsBookkeepingFile(f.file_name)) continue;
    output::Cell name = f.is_directory ? output::Colored(f.file_name, output::Color::Blue) : output::Cell(f.file_name);
    rows.push_back({std::move(name), data::FormatSize(f.file_size)});
  }
  jsonv::Object payload = jsonv::Object::Map();
  payload.set("task_id", task_id);
  payload.set("files", list.raw);
  return Emit(run, jsonv::Value(std::move(payload)),
              {output::WithExitCode(0),
               output::WithTable([rows](std::ostream& w, const jsonv::Value&) -> output::EmitResult {
                 // This also covers a folder that holds nothing but bookkeeping files, since the
                 // test looks at the filtered rows.
                 if (rows.empty()) {
                   w << "您的中间结果文件不存在，可能暂未产生数据或数据已被删除。\n";
                   return {};
                 }
                 output::ListTableConfig cfg;
                 cfg.Headers = {"文件名称", "文件大小"};
                 output::RenderListTable(w, cfg, rows);
                 return {};
               })});
}

// Only the task's submitter may read its script.
RunResult CheckOwner(const Run& run, const std::string& task_id) {
  auto record = wdl::FetchWdlTaskRecord(*run.ctx.client, task_id);
  // Only errors of the CLI kind are passed on as they are. After any other failure the owner stays
  // empty, which cannot equal a signed-in user, so the check below refuses access.
  if (!record && record.error().is_cli()) return tl::unexpected(std::move(record.error()));
  const std::string owner = record ? params::StrFromMap(*record, "createBy") : "";
  // No signed-in user name matches nobody, not a record without a submitter.
  const std::string& user = run.ctx.config->CurrentUser;
  if (user.empty() || owner != user) return tl::unexpected(LogFailed("仅任务投递者本人可查看"));
  return {};
}

// One shard's log or files, for the first log flag given.
RunResult ServeShard(const Run& run, const std::string& task_id, const wdl::StepMap& steps, const std::string& name) {
  const cli::Command& c = run.command;
  // The name has to point at one shard: "align-2" means step align, shard 2, while "align" alone
  // has no shard index and is turned down by the second check.
  auto filter = wdl::ParseNameFilter(name);
  if (!filter) return tl::unexpected(LogFailed(filter.error()));
  if (!filter->shard_index) return tl::unexpected(LogFailed("未指定线程数"));
  // The check follows the switch and not the log type picked below, so --stdout together with
  // --script still asks for the owner. It runs before any content is fetched.
  if (c.GetBool("script")) {
    VORN_TRY(CheckOwner(run, task_id));
  }
  std::string log_type = "stdout";
  if (!c.GetBool("stdout")) {
    // Intermediate is what remains once the other three are ruled out, which holds because TaskLog
    // calls this function only when at least one switch is set. With --stderr and --script both
    // given, stderr is served.
    log_type = c.GetBool("stderr") ? "stderr" : c.GetBool("script") ? "script" : "intermediate";
  }
  // The step map is searched for stderr or stdout paths only. Script and intermediate therefore
  // start from the stdout path and are derived from it below.
  auto path = wdl::GetKeyEndswithValue(steps, filter->step, *filter->shard_index,
                                       log_type == "stderr" ? "stderr" : "stdout");
  if (!path) return tl::unexpected(LogFailed(path.error()));
  std::string p = *path;
  if (log_type == "script" || log_type == "intermediate") {
    // The script and the shard's files lie beside its stdout log.
    if (const size_t at = p.find("stdout"); at != std::string::npos) {
      // The 6 is the length of "stdout". A path ending in "shard-0/stdout" becomes
      // "shard-0/script" for the script, or "shard-0/" for the folder whose files are listed. A
      // path without that word is left unchanged.
      p.replace(at, 6, log_type == "script" ? "script" : "");
    }
  }
  client::Client& http = *run.ctx.client;
  // Intermediate yields a list of files and the other types yield text, so they need different
  // fetch and emit calls.
  if (log_type == "intermediate") {
    VORN_TRY_ASSIGN(auto files, wdl::FetchIntermediateFiles(http, task_id, p));
    return EmitIntermediate(run, task_id, files);
  }
  VORN_TRY_ASSIGN(auto text, wdl::FetchJobStepLogContent(http, task_id, p, log_type));
  return EmitLogContent(run, task_id, log_type, text);
}

RunResult TaskLog(const Run& run) {
  // Called only for its error: without a usable project the command ends before any task data is
  // requested.
  VORN_TRY(CatalogueProject(run.ctx));
  const cli::Command& c = run.command;
  const std::string& task_id = run.args.front();
  const std::string name = c.GetString("name");
  VORN_TRY_ASSIGN(auto steps, wdl::FetchJobStepData(*run.ctx.client, task_id));
  // An empty map would leave nothing to print or search, so it is reported as an error ahead of
  // all checks on switches and names.
  if (steps.empty()) return tl::unexpected(LogFailed("暂无数据"));

  const bool log_flag = c.GetBool("stdout") || c.GetBool("stderr") || c.GetBool("script") || c.GetBool("intermediate");
  if (log_flag) {
    // A log of one shard needs its name: a usage error like any other missing input.
    if (name.empty()) return tl::unexpected(Fail(codes::kWdlBadInput, "Missing parameter: -n/--name"));
    return ServeShard(run, task_id, steps, name);
  }
  if (name.empty()) return EmitSteps(run, task_id, steps);
  auto filter = wdl::ParseNameFilter(name);
  if (!filter) return tl::unexpected(LogFailed(filter.error()));
  // The shard index is optional on this path: "align" asks for the whole step and "align-2" for a
  // single shard. A filter that fails becomes an error, not an empty table.
  auto narrowed = wdl::FilterStepData(steps, filter->step, filter->shard_index);
  if (!narrowed) return tl::unexpected(LogFailed(narrowed.error()));
  return EmitSteps(run, task_id, *narrowed);
}

}  // namespace

// The one-argument rule matters to TaskLog, which takes the task ID from the front of the argument
// list without a test.
CommandDef WorkflowTaskLog() {
  return {.use = "task_log <task-id>",
          .short_help = "Query runtime logs of a WDL workflow task",
          .long_help = kLong,
          .args = SchemaAwareExactArgs(1),
          .flags = Flags,
          .schema = Spec,
          .run = TaskLog};
}

}  // namespace cmd
