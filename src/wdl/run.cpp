#include "wdl/run.h"

#include <algorithm>
#include <utility>

#include "task/run_failed.h"
#include "wdl/input_table.h"
#include "wdl/run_inputs.h"
#include "wdl/run_lookups.h"

namespace wdl {
namespace {

using task::RunFailed;

// A run that would submit nothing is a parameter error.
constexpr int kMissingParameter = 30604;

tl::unexpected<codes::CliError> Missing(const std::string& what) {
  return tl::unexpected(codes::New(kMissingParameter, codes::ErrorDetail("Missing parameter: " + what)));
}

// The entity inputs of the first source given: -i, then the JSON file, then
// the table.
tl::expected<EntityInputs, codes::CliError> CollectInputs(RunRequest& r) {
  std::vector<std::string> values;
  for (std::string& v : r.inputs) {
    if (!v.empty()) values.push_back(std::move(v));
  }
  if (!values.empty()) return InputsFromFlags(values, r.entity);
  if (!r.json_file.empty()) return InputsFromJSONFile(r.json_file);
  if (!r.table_file.empty()) {
    auto read = ParseTableFile(r.table_file);
    if (!read) return tl::unexpected(RunFailed(read.error()));
    return InputsFromTable(std::move(*read));
  }
  return Missing("-i/--input, -j/--json or --table");
}

}  // namespace

tl::expected<RunOutcome, codes::CliError> SubmitRun(client::Client& http, RunRequest request,
                                                    const BatchWait& wait) {
  const std::string& project = request.project;
  auto balance = FetchBalance(http, project);
  if (!balance) return tl::unexpected(std::move(balance.error()));
  if (*balance <= 0) return tl::unexpected(RunFailed("余额不足，操作失败"));

  auto entities = CollectInputs(request);
  if (!entities) return tl::unexpected(std::move(entities.error()));
  if (request.name.empty()) return Missing("-n/--name");
  const auto& order = entities->order;
  if (order.empty() || std::find(order.begin(), order.end(), "") != order.end()) return Missing("-e/--entity");

  auto detail = FetchWorkflowDetail(http, project, request.name, request.version);
  if (!detail) return tl::unexpected(std::move(detail.error()));
  if (IsPricedBillingType(detail->billing_type)) {
    auto price = FetchExpense(http, detail->origin_id);
    if (!price) return tl::unexpected(std::move(price.error()));
    if (*price > *balance) return tl::unexpected(RunFailed("余额不足，操作失败"));
  }

  const std::string dir = BatchOutputDir(request.user, request.output_path);
  auto body = RunSubmissionBody(project, *detail, *entities, dir);
  if (!body) return tl::unexpected(std::move(body.error()));
  entities->inputs = nullptr;  // a table is let go before the request is sent
  auto batch = SubmitBatch(http, std::move(*body));
  if (!batch) return tl::unexpected(std::move(batch.error()));

  const auto ids = WaitForBatchTasks(http, project, *batch, wait);
  RunOutcome out{.result = BatchResult(ids, *batch)};
  if (ids.empty()) out.pending = BatchPendingMessage(*batch);
  return out;
}

}  // namespace wdl
