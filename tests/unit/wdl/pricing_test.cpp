// Pricing blocks of project and public workflows and the discount table rows.
#include <gtest/gtest.h>

#include "jsonv/json.h"
#include "unit/wdl/json_text.h"
#include "support/fake_platform.h"
#include "unit/data/data_rig.h"
#include "wdl/pricing.h"

namespace {

using wdltest::Obj;

// Fixed prices are asked for at the first path, subscription discounts at the second; the project
// cases check which of the two a billing type leads to.
constexpr const char* kSpecList = "/api/billing/vornSpecification/listRecord";
constexpr const char* kDiscountList = "/api/billing/vornDiscount/listRecord";

std::string Block(const wdl::WdlPricing& p) { return jsonv::Write(p.ToJSON()); }

// A missing or null billing type is free and asks nothing. A number whose whole part is 40101 goes
// to the discount list, and any other value goes to the price list. The block repeats the billing
// type as it was given, even where the look-up uses 0 in its place. A failed or undecodable answer
// still gives a block, with an empty price for a fixed one and without rules for a subscription.
TEST(WdlPricing, ProjectBlocks) {
  struct Case {
    const char* record;
    const char* answer_path;  // the one request expected, or null
    const char* answer;
    const char* want;
    const char* query;        // its query
  } cases[] = {
      {R"({"id":"w1"})", nullptr, "", R"({"billing_type":null,"price":"free","mode":"free"})", ""},
      {R"({"id":"w1","billing_type":null})", nullptr, "", R"({"billing_type":null,"price":"free","mode":"free"})", ""},
      // 0 is a fixed price looked up as type 0.
      {R"({"id":"w1","billing_type":0})", kSpecList, R"({"code":0,"data":[{"price":"0.00"}]})",
       R"({"billing_type":0,"price":"free","mode":"fixed"})",
       "detail.tags=w1&needDiscountInfo=false&supportedTypes=0&vendor=aliyun"},
      // A billing type given as text counts as 0.
      {R"({"id":"w1","billing_type":"40101"})", kSpecList, R"({"code":0,"data":[{"price":"12"}]})",
       R"({"billing_type":"40101","price":"12.0","mode":"fixed"})",
       "detail.tags=w1&needDiscountInfo=false&supportedTypes=0&vendor=aliyun"},
      // Numbers without a 64-bit whole part count as 0 as well.
      {R"({"id":"w1","billing_type":1e300})", kSpecList, R"({"code":0,"data":[{"price":"1"}]})",
       R"({"billing_type":1e+300,"price":"1.0","mode":"fixed"})",
       "detail.tags=w1&needDiscountInfo=false&supportedTypes=0&vendor=aliyun"},
      // The origin id of an unedited copy keys the price.
      {R"({"id":"w1","origin_type":"public","is_edit":"0","origin_id":"o9","billing_type":40102})", kSpecList,
       R"({"code":0,"data":[{"price":"abc"}]})", R"({"billing_type":40102,"price":"","mode":"fixed"})",
       "detail.tags=o9&needDiscountInfo=false&supportedTypes=40102&vendor=aliyun"},
      {R"({"id":"w1","billing_type":40102})", kSpecList, R"({"code":500123,"msg":"no"})",
       R"({"billing_type":40102,"price":"","mode":"fixed"})",
       "detail.tags=w1&needDiscountInfo=false&supportedTypes=40102&vendor=aliyun"},
      // 40101.9 is a subscription and keeps its value.
      {R"({"id":"w1","billing_type":40101.9})", kDiscountList,
       R"({"code":0,"data":[{"price":"100","rules":[{"start":1,"end":10,"discount":9},{"start":11,"end":null,"discount":"8.5"}]}]})",
       R"({"billing_type":40101.9,"price":"free","discount_rules":[{"start":1,"end":10,"discount":9,"unit_price":"90.0"},)"
       R"({"start":11,"end":null,"discount":"8.5","unit_price":"85.0"}],"mode":"subscription_gradient"})",
       "detail.tags=w1"},
      // A start that is no whole number makes the answer undecodable.
      {R"({"id":"w1","billing_type":40101})", kDiscountList,
       R"({"code":0,"data":[{"price":"100","rules":[{"start":1.5,"discount":9}]}]})",
       R"({"billing_type":40101,"price":"free","mode":"subscription_gradient"})", "detail.tags=w1"},
      {R"({"id":"w1","billing_type":40101})", kDiscountList,
       R"({"code":0,"data":[{"price":"100","rules":[{"start":1e30,"discount":9}]}]})",
       R"({"billing_type":40101,"price":"free","mode":"subscription_gradient"})", "detail.tags=w1"},
      {R"({"id":"w1","billing_type":40101})", kDiscountList, R"({"code":0,"data":[{"price":100,"rules":[]}]})",
       R"({"billing_type":40101,"price":"free","mode":"subscription_gradient"})", "detail.tags=w1"},
  };
  for (const auto& c : cases) {
    fake::FakePlatform fp;
    datatest::DataRig rig(fp.BaseURL());
    // Only the expected path gets an answer, and the free cases register none.
    if (c.answer_path != nullptr) fp.On("GET", c.answer_path, fake::Answer::Json(c.answer));
    const wdl::WdlPricing p = wdl::BuildWdlPricingJson(*rig.http, Obj(c.record), false);
    EXPECT_EQ(Block(p), c.want) << c.record;
    auto reqs = fp.Requests();
    // This has to be an ASSERT, because the query check below reads the first request.
    ASSERT_EQ(reqs.size(), c.answer_path != nullptr ? 1u : 0u) << c.record;
    if (c.answer_path != nullptr) {
      EXPECT_EQ(reqs[0].raw_query, c.query) << c.record;
    }
  }
}

// The fee stays in the struct so that the discount table can be worked out later, but the JSON
// block leaves it out.
TEST(WdlPricing, SubscriptionKeepsTheFeeForTheTable) {
  fake::FakePlatform fp;
  datatest::DataRig rig(fp.BaseURL());
  fp.On("GET", kDiscountList,
        fake::Answer::Json(R"({"code":0,"data":[{"price":"100","rules":[{"start":2,"end":5,"discount":9}]}]})"));
  const wdl::WdlPricing p = wdl::BuildWdlPricingJson(*rig.http, Obj(R"({"id":"w1","billing_type":40101})"), false);
  EXPECT_EQ(p.single_use_fee, "100");
  // The closing quote is part of the search text, so it matches a fee written as "100" and nothing
  // in the unit price "90.0".
  EXPECT_EQ(Block(p).find("100\""), std::string::npos) << "the fee is not written";
}

// For a public workflow the billing type comes from the raw record alone: an item with 40102
// beside an empty raw record is free. The price or the sub plan comes from the item. The sub plan
// is JSON held in a string and is decoded on its own; text that is no JSON, or a fee given as a
// number, leaves the rules out without an error.
TEST(WdlPricing, PublicBlocksAskNothing) {
  struct Case {
    const char* item;
    const char* raw;
    const char* want;
  } cases[] = {
      {R"({"billing_type":40102,"originalPrice":"12.50"})", R"({})",
       R"({"billing_type":null,"price":"free","mode":"free"})"},
      {R"({"originalPrice":"12.50"})", R"({"billing_type":40102})",
       R"({"billing_type":40102,"price":"12.5","mode":"fixed"})"},
      {R"({"originalPrice":"0"})", R"({"billing_type":1})", R"({"billing_type":1,"price":"free","mode":"fixed"})"},
      {R"({})", R"({"billing_type":1})", R"({"billing_type":1,"price":"","mode":"fixed"})"},
      {R"({"subPlan":"{\"single_use_fee\":\"100\",\"discount_rules\":[{\"start\":1,\"end\":10,\"discount\":9}]}"})",
       R"({"billing_type":40101})",
       R"({"billing_type":40101,"price":"free","discount_rules":[{"start":1,"end":10,"discount":9,"unit_price":"90.0"}],)"
       R"("mode":"subscription_gradient"})"},
      {R"({"subPlan":"not json"})", R"({"billing_type":40101})",
       R"({"billing_type":40101,"price":"free","mode":"subscription_gradient"})"},
      {R"({"subPlan":"{\"single_use_fee\":100,\"discount_rules\":[{\"start\":1,\"discount\":9}]}"})",
       R"({"billing_type":40101})", R"({"billing_type":40101,"price":"free","mode":"subscription_gradient"})"},
  };
  for (const auto& c : cases) {
    fake::FakePlatform fp;
    datatest::DataRig rig(fp.BaseURL());
    // The object is passed by address, so it needs a name and has to outlive the call.
    const jsonv::Object raw = Obj(c.raw);
    EXPECT_EQ(Block(wdl::BuildWdlPricingJson(*rig.http, Obj(c.item), true, &raw)), c.want) << c.item << c.raw;
    EXPECT_TRUE(fp.Requests().empty());
  }
}

// The last rule is shown as open, whatever end it holds: start 6 with end 9 gives "≥ 6". When the
// first rule starts above 1, a row at the full fee is put before it, "1" for start 2 and "1 - 4"
// for start 5. No rules give no rows at all, not even that one.
TEST(WdlPricing, DiscountRows) {
  // The unit price is left empty on purpose, since the rows work it out from the fee and the
  // discount: 100 * 8.5 / 10 = "85.0". A fee that is no number leaves the price cell empty. The
  // end is a JSON value in its default text form, so 1e6 shows as 1e+06 and a null end before the
  // last rule as <nil>, while the whole number start 1000001 keeps its digits.
  auto rule = [](int64_t start, jsonv::Value end, jsonv::Value discount) {
    return wdl::WdlDiscount{.start = start, .end = std::move(end), .discount = std::move(discount), .unit_price = ""};
  };
  using Rows = std::vector<std::array<std::string, 3>>;
  struct Case {
    std::vector<wdl::WdlDiscount> rules;
    std::string fee;
    Rows want;
  } cases[] = {
      {{rule(1, 10.0, 9.0), rule(11, 20.0, 8.5), rule(21, nullptr, 8.0)},
       "100",
       {{"1 - 10", "9折", "90.0"}, {"11 - 20", "8.5折", "85.0"}, {"≥ 21", "8折", "80.0"}}},
      {{rule(2, 5.0, 9.0), rule(6, 9.0, "8")}, "100", {{"1", "-", "100.0"}, {"2 - 5", "9折", "90.0"}, {"≥ 6", "8折", "80.0"}}},
      {{rule(5, nullptr, 9.0)}, "100", {{"1 - 4", "-", "100.0"}, {"≥ 5", "9折", "90.0"}}},
      {{rule(1, nullptr, 9.0), rule(1000001, 2e6, 7.5)}, "100", {{"1 - <nil>", "9折", "90.0"}, {"≥ 1000001", "7.5折", "75.0"}}},
      {{rule(1, 1e6, 9.0), rule(2, nullptr, 9.0)}, "abc", {{"1 - 1e+06", "9折", ""}, {"≥ 2", "9折", ""}}},
      {{}, "100", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(wdl::FmtSubPlanDiscountRows(c.rules, c.fee), c.want) << c.fee;
}

}  // namespace
