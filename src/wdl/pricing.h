#pragma once
// The pricing block of one workflow: free, a fixed price per task, or a
// subscription whose single-use fee is lowered by discount tiers.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "jsonv/value.h"

namespace client {
class Client;
}

namespace wdl {

// One discount tier.
struct WdlDiscount {
  int64_t start = 0;
  jsonv::Value end;       // as the source gives it
  jsonv::Value discount;  // one run costs fee × discount ÷ 10
  std::string unit_price;

  jsonv::Value ToJSON() const;
};

struct WdlDiscountPlan {
  std::vector<WdlDiscount> rules;
  std::string single_use_fee;
};

struct WdlPricing {
  jsonv::Value billing_type;  // as the record gives it; null for none
  std::string price = "free";
  std::vector<WdlDiscount> discount_rules;
  std::string mode = "free";  // "free", "fixed" or "subscription_gradient"
  std::string single_use_fee;  // not written

  // {"billing_type","price","discount_rules" (when not empty),"mode"}
  jsonv::Value ToJSON() const;
};

// The whole-number part of a billing type: a JSON number's integer part; 0
// for any other value and for a number without one in 64 bits (NaN, an
// infinity, beyond the range).
int64_t WdlBillingNumber(const jsonv::Value& billing_type);

// A price text scaled by one (two decimals, one trailing zero dropped) and
// then "0", "0.0" or "0.00" read as "free"; "" stays "".
std::string NormaliseWdlPrice(const std::string& price);

// The tiers of a public record's `subPlan` (JSON held as text); none for an
// empty or undecodable plan.
WdlDiscountPlan ParsePublicSubPlan(const jsonv::Object& item);

// The tiers of a project workflow in the billing service (GET
// vornDiscount/listRecord for the origin id); none when the request fails
// or the answer does not decode.
WdlDiscountPlan FetchWdlDiscountRules(client::Client& c, const std::string& origin_id);

// The block of a project record (`raw` null) or of a public one (`info` the
// public `item`, `raw` the public `raw`, which holds the billing type). May
// ask the billing service; never fails.
WdlPricing BuildWdlPricingJson(client::Client& c, const jsonv::Object& info, bool is_public,
                               const jsonv::Object* raw = nullptr);

// The rows of the discount table: run count, discount, unit price.
std::vector<std::array<std::string, 3>> FmtSubPlanDiscountRows(const std::vector<WdlDiscount>& rules,
                                                               const std::string& fee);

}  // namespace wdl
