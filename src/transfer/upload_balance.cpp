/*
 * Turns the platform's yes-or-no answer about a billing group's balance into a pass or a CLI
 * error, so that a caller needs only to test the result before it sends its files.
 */
#include "transfer/upload_balance.h"

#include "client/client.h"
#include "codes/names.h"
#include "codes/try.h"
#include "config/config.h"
#include "jsonv/members.h"

namespace transfer {

tl::expected<void, codes::CliError> CheckBillingGroupBalance(const config::Config* cfg, client::Client& http) {
  if (cfg == nullptr || cfg->CurrentProject.empty()) return {};
  client::Query q;
  q["projectId"] = {cfg->CurrentProject};
  q["type"] = {"3"};
  // No module: an unknown answer code falls to the system row.
  VORN_TRY_ASSIGN(auto resp,
                  http.Do({}, "GET", kBalanceCheckPath,
                          {client::WithQuery(std::move(q)), client::WithDomain(), client::WithIdempotent(true)}));
  const std::optional<jsonv::Value>& data = resp.Data;
  // Null is let through here so that it shares the refusal at the end with false and missing data.
  // A string "true" or a number 1 is not converted: it ends here.
  if (data && !data->is_null() && !data->is_bool()) {
    const std::string why = "unmarshal balance check: " + jsonv::MismatchInto(*data, "a boolean");
    return tl::unexpected(codes::New(codes::kSystemError, codes::ErrorDetail(why)));
  }
  if (data && data->is_bool() && data->as_bool()) return {};
  jsonv::Object d;
  d.set("error", "余额不足！");
  d.set("hint", "请前往平台充值后再执行上传");
  return tl::unexpected(codes::New(codes::kBalanceInsufficient, jsonv::Value(std::move(d))));
}

}  // namespace transfer
