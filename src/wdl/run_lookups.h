#pragma once
// What a workflow run looks up before it submits: the project's balance,
// the price of a priced workflow and the workflow's detail with its input
// rules. Each is one idempotent GET with the domain headers.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "jsonv/value.h"

namespace client {
class Client;
}

namespace wdl {

inline constexpr const char* kBalancePath = "/api/billing/vornBillingProject/listRecord";
inline constexpr const char* kExpensePath = "/api/billing/vornSpecification/listRecord";
inline constexpr const char* kWorkflowDetailPath = "/workflow/api/v1/workflows/findWorkflowDetail/";

// The number at the start of a trimmed text, as a scan with "%f" reads it:
// sign, digits with an optional decimal point, an optional exponent; what
// follows is ignored ("12.5 元" gives 12.5). None when no number starts it.
std::optional<double> ParseLeadingFloat(std::string_view text);

// The first billing record's balance; 0 when its text holds no number.
// Fails with 81201 "unmarshal balance: ..." for data of another shape and
// "余额信息为空" without a record.
tl::expected<double, codes::CliError> FetchBalance(client::Client& http, const std::string& project);

// The first specification's price for the origin id; 0 without a record or
// a number. Fails with 81201 "unmarshal expense: ..." for data of another
// shape.
tl::expected<double, codes::CliError> FetchExpense(client::Client& http, const std::string& origin_id);

struct WorkflowDetail {
  std::string workflow_id;    // workflowid
  std::string workflow_name;  // workflowname
  std::string version;
  std::string official_tag;
  int64_t billing_type = 0;
  std::string origin_id;
  std::map<std::string, std::string> inputs;  // full input name → input rule
};

// The billing types whose price is checked against the balance.
bool IsPricedBillingType(int64_t billing_type);

// The detail of the workflow in the project (the whole answer body; no
// version in the query when `version` is empty). Fails with 81201
// "unmarshal workflow detail: ..." for a body of another shape and
// "<project> <name> does not exist" when it names no workflow.
tl::expected<WorkflowDetail, codes::CliError> FetchWorkflowDetail(client::Client& http, const std::string& project,
                                                                  const std::string& name,
                                                                  const std::string& version);

// The decoding of that body (exposed for tests). More inputs than
// kMaxWorkflowInputs fail ("too many inputs: ...").
tl::expected<WorkflowDetail, std::string> DecodeWorkflowDetail(std::string_view body);
// The same for the body as decoded; the inputs' texts are moved out of it.
tl::expected<WorkflowDetail, std::string> DecodeWorkflowDetail(jsonv::Value& body);

}  // namespace wdl
