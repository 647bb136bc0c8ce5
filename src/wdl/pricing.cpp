/*
 * Builds the pricing block of a workflow from its billing type and lays out the discount table.
 * BuildWdlPricingJson chooses between free, fixed and subscription; public workflows are priced
 * from their own record, project workflows by asking the billing service. Both sources of
 * subscription tiers pass through ReadPlan, which gives each tier its unit price. Failures in
 * either source end as empty plans or empty prices, not as errors.
 */
#include "wdl/pricing.h"

#include "client/client.h"
#include "codes/try.h"
#include "jsonv/json.h"
#include "params/accessors.h"
#include "jsonv/members.h"
#include "wdl/params.h"
#include "wdl/price.h"
#include "wdl/rows.h"

namespace wdl {
namespace {


constexpr const char* kSubscriptionMode = "subscription_gradient";


// A tier as the billing service and the public plans write it; a `start`
// that is no whole number, or an `end` or `discount` holding a number beyond
// the largest double, makes the tier undecodable.
jsonv::MemberStatus ReadRule(const jsonv::Object& o, WdlDiscount& r) {
  VORN_TRY(jsonv::ReadInt(o, "start", r.start));
  VORN_TRY(jsonv::ReadAny(o, "end", r.end));
  VORN_TRY(jsonv::ReadAny(o, "discount", r.discount));
  return {};
}

// `rules_key` (a list of tiers) and `fee_key` (text) of one object, each
// tier priced from the fee.
jsonv::MemberStatus ReadPlan(const jsonv::Object& o, std::string_view rules_key, std::string_view fee_key,
                        WdlDiscountPlan& plan) {
  // The fee is read before the tiers are priced, since each unit price below is computed from it.
  VORN_TRY(jsonv::ReadText(o, fee_key, plan.single_use_fee));
  if (const jsonv::Value* rules = o.find(rules_key)) {
    VORN_TRY_ASSIGN(plan.rules, jsonv::ReadList<WdlDiscount>(*rules, "discount rules", "discount rule", ReadRule));
  }
  // A fee of "100" with a discount of 8.5 gives "85.0"; a fee or discount that is no number gives
  // an empty unit price.
  for (auto& r : plan.rules) r.unit_price = MultiplyWdlPrice(plan.single_use_fee, r.discount);
  return {};
}


}  // namespace

jsonv::Value WdlDiscount::ToJSON() const {
  jsonv::Object o = jsonv::Object::Record();
  o.set("start", static_cast<long long>(start));
  o.set("end", end);
  o.set("discount", discount);
  o.set("unit_price", unit_price);
  return o;
}

jsonv::Value WdlPricing::ToJSON() const {
  jsonv::Object o = jsonv::Object::Record();
  o.set("billing_type", billing_type);
  o.set("price", price);
  if (!discount_rules.empty()) {
    jsonv::Array rules;
    for (const auto& r : discount_rules) rules.push_back(r.ToJSON());
    o.set("discount_rules", std::move(rules));
  }
  o.set("mode", mode);
  return o;
}

int64_t WdlBillingNumber(const jsonv::Value& billing_type) {
  return jsonv::WholeNumber(billing_type, jsonv::Fraction::Drop).value_or(0);
}

std::string NormaliseWdlPrice(const std::string& price) {
  // Multiplying by 10 cancels the division by 10 in MultiplyWdlPrice, leaving just its formatting:
  // "12.50" becomes "12.5", and "0" becomes "0.0" and then "free".
  return HandleWdlPrice(MultiplyWdlPrice(price, 10));
}

WdlDiscountPlan ParsePublicSubPlan(const jsonv::Object& item) {
  const std::string text = params::StrFromMap(item, "subPlan");
  if (text.empty()) return {};
  auto parsed = jsonv::Parse(text);
  // The text must hold an object or null; null is a valid plan without tiers.
  if (!parsed || !(parsed->is_object() || parsed->is_null())) return {};
  WdlDiscountPlan plan;
  if (parsed->is_null()) return plan;
  // ReadPlan may have filled part of `plan` before failing, so a fresh empty plan is returned
  // instead.
  if (!ReadPlan(parsed->as_object(), "discount_rules", "single_use_fee", plan)) return {};
  return plan;
}

WdlDiscountPlan FetchWdlDiscountRules(client::Client& c, const std::string& origin_id) {
  auto resp = c.Do({}, "GET", "/api/billing/vornDiscount/listRecord",
                   {client::WithQuery({{"detail.tags", {origin_id}}}), client::WithDomain(),
                    client::WithIdempotent(true)});
  if (!resp || !resp->Data) return {};
  auto plans = jsonv::ReadList<WdlDiscountPlan>(*resp->Data, "discounts", "discount",
                                             [](const jsonv::Object& o, WdlDiscountPlan& p) {
                                               // The service names the same two members differently
                                               // from a public `subPlan`: "rules" and "price"
                                               // rather than "discount_rules" and "single_use_fee".
                                               return ReadPlan(o, "rules", "price", p);
                                             });
  // Only the first record counts; later ones are ignored.
  if (!plans || plans->empty()) return {};
  return std::move(plans->front());
}

WdlPricing BuildWdlPricingJson(client::Client& c, const jsonv::Object& info, bool is_public, const jsonv::Object* raw) {
  WdlPricing p;
  // For a public workflow only the billing type comes from `raw`; its plan and price are still
  // read from `info` below.
  const jsonv::Object& source = is_public && raw != nullptr ? *raw : info;
  const jsonv::Value* billing = source.find("billing_type");
  // Without a billing type the defaults stand: price and mode "free", billing type null.
  if (billing == nullptr || billing->is_null()) return p;
  p.billing_type = *billing;
  const int64_t number = WdlBillingNumber(*billing);
  // The constant is a text, so the number is turned into one for the comparison. Every other
  // billing type that is not null takes the fixed branch.
  const bool subscription = std::to_string(number) == kSubscriptionBillingType;
  if (subscription) {
    WdlDiscountPlan plan = is_public ? ParsePublicSubPlan(info) : FetchWdlDiscountRules(c, GetWdlOriginID(info));
    p.mode = kSubscriptionMode;
    p.discount_rules = std::move(plan.rules);
    p.single_use_fee = std::move(plan.single_use_fee);
    return p;
  }
  p.mode = "fixed";
  // A price that could not be fetched is "" and stays "" through NormaliseWdlPrice, so it is not
  // mistaken for "free".
  p.price = NormaliseWdlPrice(is_public ? params::StrFromMap(info, "originalPrice")
                                        : FetchWdlBillPrice(c, GetWdlOriginID(info), std::to_string(number)));
  return p;
}

std::vector<std::array<std::string, 3>> FmtSubPlanDiscountRows(const std::vector<WdlDiscount>& rules,
                                                               const std::string& fee) {
  std::vector<std::array<std::string, 3>> rows;
  if (rules.empty()) return rows;
  // Runs before the first tier cost the full fee and get a row of their own: a first start of 5
  // gives "1 - 4", a start of 2 gives just "1".
  if (const int64_t first = rules.front().start; first > 1) {
    rows.push_back({first == 2 ? std::string("1") : "1 - " + std::to_string(first - 1), "-",
                    MultiplyWdlPrice(fee, 10)});
  }
  for (size_t i = 0; i < rules.size(); ++i) {
    const WdlDiscount& r = rules[i];
    // The last tier is shown as open, whatever its `end` holds: tiers 1 to 10 and from 11 give "1
    // - 10" and "≥ 11". Rows follow the order of `rules`, which is not sorted here.
    const std::string count = i + 1 < rules.size() ? std::to_string(r.start) + " - " + ValueText(r.end)
                                                   : "≥ " + std::to_string(r.start);
    rows.push_back({count, ValueText(r.discount) + "折", MultiplyWdlPrice(fee, r.discount)});
  }
  return rows;
}

}  // namespace wdl
