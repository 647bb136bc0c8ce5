/*
 * Carries one run request through to a submitted batch, stopping at the first step that fails.
 * Everything that can refuse the run comes before the single submission; after it only a result or
 * a pending message is returned. The collected entity inputs pass from the chosen source into the
 * request body and are released before sending.
 */
#include "codes/names.h"
#include "wdl/run.h"

#include <algorithm>
#include <utility>

#include "codes/try.h"
#include "task/run_failed.h"
#include "wdl/input_table.h"
#include "wdl/run_inputs.h"
#include "wdl/run_lookups.h"

namespace wdl {
namespace {

using task::RunFailed;

// A run that would submit nothing is a parameter error.

tl::unexpected<codes::CliError> Missing(const std::string& what) {
  return tl::unexpected(codes::New(codes::kWdlBadInput, codes::ErrorDetail("Missing parameter: " + what)));
}

// The entity inputs of the first source given: -i, then the JSON file, then
// the table.
tl::expected<EntityInputs, codes::CliError> CollectInputs(RunRequest& r) {
  std::vector<std::string> values;
  for (std::string& v : r.inputs) {
    // Empty values are dropped first, so a request with only empty -i values falls through to the
    // JSON file or the table.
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
  // This reference stays valid because CollectInputs moves only the -i values out of the request.
  const std::string& project = request.project;
  VORN_TRY_ASSIGN(const double balance, FetchBalance(http, project));
  if (balance <= 0) return tl::unexpected(RunFailed("余额不足，操作失败"));

  VORN_TRY_ASSIGN(auto entities, CollectInputs(request));
  if (request.name.empty()) return Missing("-n/--name");
  const auto& order = entities.order;
  // An -i run without an entity arrives as one empty id, and an empty JSON object as no ids; both
  // are refused here.
  if (order.empty() || std::find(order.begin(), order.end(), "") != order.end()) return Missing("-e/--entity");

  VORN_TRY_ASSIGN(auto detail, FetchWorkflowDetail(http, project, request.name, request.version));
  if (IsPricedBillingType(detail.billing_type)) {
    VORN_TRY_ASSIGN(const double price, FetchExpense(http, detail.origin_id));
    // A price equal to the balance passes: 10 against 10 goes on, 10.5 against 10 does not.
    if (price > balance) return tl::unexpected(RunFailed("余额不足，操作失败"));
  }

  const std::string dir = BatchOutputDir(request.user, request.output_path);
  VORN_TRY_ASSIGN(auto body, RunSubmissionBody(project, detail, entities, dir));
  entities.inputs = nullptr;  // a table is let go before the request is sent
  VORN_TRY_ASSIGN(auto batch, SubmitBatch(http, std::move(body)));

  const auto ids = WaitForBatchTasks(http, project, batch, wait);
  RunOutcome out{.result = BatchResult(ids, batch)};
  // No ids is not an error here, since the batch has already been submitted.
  if (ids.empty()) out.pending = BatchPendingMessage(batch);
  return out;
}

}  // namespace wdl
