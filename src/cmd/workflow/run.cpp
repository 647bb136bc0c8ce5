// vorn workflow run: submits a batch of runs of a workflow, one per entity,
// with inputs from -i key=value, a JSON file or a batch input table, and
// reports the new tasks (or the batch code while they are being made).
#include <algorithm>
#include <chrono>

#include "cmd/commands.h"
#include "cmd/task_run_table.h"
#include "codes/names.h"
#include "config/config.h"
#include "platform/wait.h"
#include "wdl/input_table.h"
#include "wdl/run_inputs.h"
#include "wdl/run_lookups.h"
#include "wdl/run_submit.h"

namespace cmd {
namespace {

constexpr const char* kLong =
    "Submit a WDL workflow analysis task.\n\n"
    "Examples:\n"
    "  vorn workflow run -n Hellodemo -j /data/work/sdk_v8_test.json -o /Files/V8test1\n"
    "  vorn workflow run -n echo_hello -e 10010 -i name='168168'\n"
    "  vorn workflow run -n Hellodemo -v 1.1.3 --table /data/work/Hellodemo.xlsx";

std::vector<FlagDef> Defs() {
  return {
      {.name = "entity", .shorthand = "e", .help = "Entity ID"},
      {.name = "input", .shorthand = "i", .kind = FlagKind::StringArray, .help = "Task input as key=value, repeatable"},
      {.name = "json", .shorthand = "j", .help = "Specify task input parameters via a JSON file"},
      {.name = "table", .help = "Specify task input parameters via a table file (.csv/.tsv/.xlsx)"},
      {.name = "version", .shorthand = "v", .help = "Specify the workflow version to run"},
      {.name = "name", .shorthand = "n", .help = "Workflow name"},
      {.name = "output_path", .shorthand = "o", .help = "Specify the task output path"},
  };
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  return {.command = "workflow run",
          .description = "Submit a WDL workflow task",
          .parameters = Parameters(Defs()),
          .output_schema = schema::TypeMap({{"task_id", "string"}, {"task_ids", "array"}})};
}

// A run that would submit nothing is a parameter error.
constexpr int kMissingParameter = 30604;

tl::unexpected<codes::Error> RunFailed(const std::string& error) {
  return tl::unexpected(Fail(codes::kTaskRunFailed, error));
}

tl::unexpected<codes::Error> Missing(const std::string& what) {
  return tl::unexpected(Fail(kMissingParameter, "Missing parameter: " + what));
}

tl::unexpected<codes::Error> Failed(codes::CliError e) { return tl::unexpected(codes::Error(std::move(e))); }

// The entity inputs of the first source given: -i, then --json, then --table.
tl::expected<wdl::EntityInputs, codes::Error> CollectInputs(const cli::Command& c) {
  std::vector<std::string> values;
  for (std::string& v : c.GetStringArray("input")) {
    if (!v.empty()) values.push_back(std::move(v));
  }
  if (!values.empty()) {
    auto inputs = wdl::InputsFromFlags(values, c.GetString("entity"));
    if (!inputs) return Failed(std::move(inputs.error()));
    return std::move(*inputs);
  }
  if (const std::string json = c.GetString("json"); !json.empty()) {
    auto inputs = wdl::InputsFromJSONFile(json);
    if (!inputs) return Failed(std::move(inputs.error()));
    return std::move(*inputs);
  }
  if (const std::string table = c.GetString("table"); !table.empty()) {
    auto read = wdl::ParseTableFile(table);
    if (!read) return RunFailed(read.error());
    return wdl::InputsFromTable(std::move(*read));
  }
  return Missing("-i/--input, -j/--json or --table");
}

RunResult Submit(const Run& run, const std::string& project) {
  const cli::Command& c = run.command;
  client::Client& http = *run.ctx.client;

  auto balance = wdl::FetchBalance(http, project);
  if (!balance) return Failed(std::move(balance.error()));
  if (*balance <= 0) return RunFailed("余额不足，操作失败");

  auto entities = CollectInputs(c);
  if (!entities) return tl::unexpected(std::move(entities.error()));
  const std::string name = c.GetString("name");
  if (name.empty()) return Missing("-n/--name");
  const auto& order = entities->order;
  if (order.empty() || std::find(order.begin(), order.end(), "") != order.end()) return Missing("-e/--entity");

  auto detail = wdl::FetchWorkflowDetail(http, project, name, c.GetString("version"));
  if (!detail) return Failed(std::move(detail.error()));
  if (wdl::IsPricedBillingType(detail->billing_type)) {
    auto price = wdl::FetchExpense(http, detail->origin_id);
    if (!price) return Failed(std::move(price.error()));
    if (*price > *balance) return RunFailed("余额不足，操作失败");
  }

  const std::string dir = wdl::BatchOutputDir(run.ctx.config->CurrentUser, c.GetString("output_path"));
  auto body = wdl::RunSubmissionBody(project, *detail, *entities, dir);
  if (!body) return Failed(std::move(body.error()));
  entities->inputs = nullptr;  // a table is let go before the request is sent
  auto batch = wdl::SubmitBatch(http, std::move(*body));
  if (!batch) return Failed(std::move(batch.error()));

  const auto ids = wdl::WaitForBatchTasks(http, project, *batch,
                                          [](std::chrono::milliseconds d) { platform::WaitFor(d, {}); });
  std::vector<output::Option> opts{output::WithExitCode(0), output::WithTable(RenderTaskRunTable)};
  if (ids.empty()) opts.push_back(output::WithMessage(wdl::BatchPendingMessage(*batch)));
  return Emit(run, wdl::BatchResult(ids, *batch), std::move(opts));
}

RunResult RunWorkflow(const Run& run) {
  const std::string& project = run.ctx.config->CurrentProject;
  if (project.empty()) return tl::unexpected(codes::Error(codes::New(codes::kNoProjectSelected)));
  return Submit(run, project);
}

}  // namespace

CommandDef WorkflowRun() {
  return {.use = "run",
          .short_help = "Submit a WDL workflow task",
          .long_help = kLong,
          .args = cli::NoArgs(),
          .flags = Flags,
          .schema = Spec,
          .run = RunWorkflow};
}

}  // namespace cmd
