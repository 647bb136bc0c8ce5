/*
 * Asks the server for a balance, a price and a workflow's detail, and turns each answer into a
 * plain value or a CliError. Each fetch sends its GET, hands the answer to a decoder and wraps the
 * decoder's text error with RunFailed. The two billing fetches share FirstText, which picks the
 * record, and ParseLeadingFloat, which reads its number. The detail goes through
 * DecodeWorkflowDetail to ReadDetail, which fills the struct. No state is kept between calls.
 */
#include "wdl/run_lookups.h"

#include <cctype>
#include <cstdlib>

#include "client/client.h"
#include "codes/try.h"
#include "task/run_failed.h"
#include "jsonv/json.h"
#include "jsonv/members.h"
#include "text/text_util.h"
#include "text/untrusted.h"
#include "wdl/params.h"

namespace wdl {

using task::RunFailed;


namespace {

// A plain range test, so neither the locale nor a negative char matters, as they would with
// std::isdigit.
bool Digit(char c) { return c >= '0' && c <= '9'; }

// The first record's text at `outer`.`key` (or `key` itself when `outer` is
// empty) of a list answer; none for an empty list.
tl::expected<std::optional<std::string>, std::string> FirstText(const client::Response& resp, std::string_view outer,
                                                                std::string_view key, std::string_view what) {
  // An answer without data counts as an empty list; the caller decides whether that is an error.
  if (!resp.Data) return std::optional<std::string>();
  auto read = [&](const jsonv::Object& o, std::string& out) {
    if (outer.empty()) return jsonv::ReadText(o, key, out);
    std::optional<std::string> inner;
    auto st = jsonv::ReadNested(o, outer, inner, [&](const jsonv::Object& b, std::string& t) {
      return jsonv::ReadText(b, key, t);
    });
    // When the nested object yields no text, `out` stays as it was and the record is still
    // accepted.
    if (st && inner) out = *inner;
    return st;
  };
  VORN_TRY_ASSIGN(auto list, jsonv::ReadList<std::string>(*resp.Data, what, what, read));
  if (list.empty()) return std::optional<std::string>();
  return std::optional<std::string>(list.front());
}

// The detail's fields; the inputs' names and rules are moved out of `o`.
jsonv::MemberStatus ReadDetail(jsonv::Object& o, WorkflowDetail& d) {
  VORN_TRY(jsonv::ReadText(o, "workflowid", d.workflow_id));
  VORN_TRY(jsonv::ReadText(o, "workflowname", d.workflow_name));
  VORN_TRY(jsonv::ReadText(o, "version", d.version));
  VORN_TRY(jsonv::ReadText(o, "official_tag", d.official_tag));
  VORN_TRY(jsonv::ReadInt(o, "billing_type", d.billing_type));
  VORN_TRY(jsonv::ReadText(o, "origin_id", d.origin_id));
  // Absent or null inputs are accepted and leave `d.inputs` empty.
  jsonv::Value* inputs = o.find("inputs");
  if (inputs == nullptr || inputs->is_null()) return {};
  VORN_TRY(jsonv::AsObject(*inputs, "inputs"));
  auto& members = inputs->as_object().members();
  // This has to run before the loop, which moves the names and rules out and leaves the object
  // unfit for checking.
  VORN_TRY(CheckWorkflowInputs(inputs->as_object(), nullptr));
  for (auto& [name, rule] : members) {
    // A null rule is stored as an empty one, so the input's name still counts as known.
    if (rule.is_null()) {
      d.inputs.insert_or_assign(std::move(name), std::string());
      continue;
    }
    if (!rule.is_string()) {
      // `name` is still whole here: it is moved only on the two paths that store it.
      return tl::unexpected(jsonv::MismatchInto(rule, "the rule of input " + text::CapQuoted(name)));
    }
    d.inputs.insert_or_assign(std::move(name), std::move(rule.as_string()));
  }
  return {};
}

}  // namespace

// Finds the end of the number by hand and gives strtod just that slice, so the other forms strtod
// accepts are not read: "inf" gives none and "0x1F" gives 0.
std::optional<double> ParseLeadingFloat(std::string_view text) {
  std::string_view s = text::TrimSpace(text);
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && Digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && Digit(s[i])) ++i, ++digits;
  }
  // Digits on either side of the point will do: ".5" and "5." pass, while "-" and "." give none.
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    // `j` looks ahead and `i` follows only when the exponent has a digit: "1.5e3x" gives 1500, but
    // "2e+x" gives 2.
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && Digit(s[j])) {
      while (j < s.size() && Digit(s[j])) ++j;
      i = j;
    }
  }
  // The copy ends in a null byte, which strtod needs and a string_view does not promise.
  const std::string number(s.substr(0, i));
  return std::strtod(number.c_str(), nullptr);
}

tl::expected<double, codes::CliError> FetchBalance(client::Client& http, const std::string& project) {
  VORN_TRY_ASSIGN(auto resp, http.Do({}, "GET", kBalancePath,
                                      {client::WithQuery({{"projectCode", {project}}, {"type", {"3"}}}),
                                       client::WithDomain(), client::WithIdempotent(true)}));
  auto balance = FirstText(resp, "billing", "balance", "billing records");
  if (!balance) return tl::unexpected(RunFailed("unmarshal balance: " + balance.error()));
  // The outer value tells whether decoding worked, the inner one whether there was a record. A
  // missing record is an error here, but a record without a number counts as 0.
  if (!*balance) return tl::unexpected(RunFailed("余额信息为空"));
  return ParseLeadingFloat(**balance).value_or(0);
}

tl::expected<double, codes::CliError> FetchExpense(client::Client& http, const std::string& origin_id) {
  VORN_TRY_ASSIGN(auto resp, http.Do({}, "GET", kExpensePath,
                                      {client::WithQuery({{"vendor", {"aliyun"}},
                                                          {"detail.tags", {origin_id}},
                                                          {"types", {"40101,40102"}},
                                                          {"needDiscountInfo", {"true"}}}),
                                       client::WithDomain(), client::WithIdempotent(true)}));
  auto price = FirstText(resp, "", "price", "billing specifications");
  if (!price) return tl::unexpected(RunFailed("unmarshal expense: " + price.error()));
  // Unlike the balance, a missing record is no error: the price is then 0.
  if (!*price) return 0.0;
  return ParseLeadingFloat(**price).value_or(0);
}

// These are the codes FetchExpense asks for in `types`; the two places have to change together.
bool IsPricedBillingType(int64_t billing_type) { return billing_type == 40101 || billing_type == 40102; }

tl::expected<WorkflowDetail, std::string> DecodeWorkflowDetail(std::string_view body) {
  // A blank body gives an empty detail rather than a parse error.
  if (text::TrimSpace(body).empty()) return WorkflowDetail();
  VORN_TRY_ASSIGN(auto v, jsonv::Parse(body));
  // `v` is an lvalue, so this calls the overload below, which may empty it; nothing reads it
  // afterwards.
  return DecodeWorkflowDetail(v);
}

tl::expected<WorkflowDetail, std::string> DecodeWorkflowDetail(jsonv::Value& body) {
  WorkflowDetail d;
  if (body.is_null()) return d;
  VORN_TRY(jsonv::AsObject(body, "(workflow detail)"));
  VORN_TRY(ReadDetail(body.as_object(), d));
  return d;
}

tl::expected<WorkflowDetail, codes::CliError> FetchWorkflowDetail(client::Client& http, const std::string& project,
                                                                  const std::string& name,
                                                                  const std::string& version) {
  client::Query q{{"project", {project}}, {"workflow_name", {name}}};
  if (!version.empty()) q["version"] = {version};
  VORN_TRY_ASSIGN(auto resp, http.Do({}, "GET", kWorkflowDetailPath,
                                      {client::WithQuery(std::move(q)), client::WithDomain(),
                                       client::WithIdempotent(true)}));
  // The body as the client decoded it (once), its text let go first.
  tl::expected<WorkflowDetail, std::string> detail = WorkflowDetail();
  if (!resp.RawBody.empty()) {
    // Swapping with a temporary gives the buffer back, where clear() may keep it. The test for an
    // empty body has to come first, as the text is gone after this.
    std::string().swap(resp.RawBody);
    auto body = resp.ParseBody();
    detail = body ? DecodeWorkflowDetail(**body) : tl::unexpected(body.error());
  }
  if (!detail) return tl::unexpected(RunFailed("unmarshal workflow detail: " + detail.error()));
  // One of the two is enough for the workflow to exist. Empty, blank and null bodies also end
  // here, since they decode to an empty detail.
  if (detail->workflow_id.empty() && detail->workflow_name.empty()) {
    return tl::unexpected(RunFailed(project + " " + name + " does not exist"));
  }
  return std::move(*detail);
}

}  // namespace wdl
