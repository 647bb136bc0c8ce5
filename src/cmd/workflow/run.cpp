// vorn workflow run: submits a batch of runs of a workflow, one per entity,
// with inputs from -i key=value, a JSON file or a batch input table, and
// reports the new tasks (or the batch code while they are being made).
#include <algorithm>
#include <chrono>

#include "cmd/commands.h"
#include "cmd/task_run_table.h"
#include "cmd/workflow/specs.h"
#include "codes/names.h"
#include "config/config.h"
#include "platform/wait.h"
#include "wdl/input_table.h"
#include "wdl/run_inputs.h"
#include "wdl/run_lookups.h"
#include "wdl/run_submit.h"

namespace cmd {
namespace {

tl::unexpected<codes::Error> RunFailed(const std::string& error) {
  return tl::unexpected(Fail(codes::kTaskRunFailed, error));
}

tl::unexpected<codes::Error> Missing(const std::string& what) {
  return tl::unexpected(Fail(codes::kWdlBadInput, "Missing parameter: " + what));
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
  CommandDef d = WorkflowRunDeclaration();
  d.run = RunWorkflow;
  return d;
}

}  // namespace cmd
