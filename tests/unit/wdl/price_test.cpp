// Price texts: arithmetic, the zero rule and the billing look-up.
#include <gtest/gtest.h>

#include "support/fake_platform.h"
#include "unit/data/data_rig.h"
#include "wdl/price.h"

namespace {

constexpr const char* kSpecList = "/api/billing/vornSpecification/listRecord";

// The second factor is a discount in tenths, so the result is x * d / 10: "100" with "8.5" gives
// 850 / 10 = "85.0". Texts and numbers are both taken. The result has at least one decimal and at
// most two, and anything that is not wholly a finite number gives an empty text.
TEST(WdlPrice, Multiply) {
  struct Case {
    jsonv::Value x, d;
    const char* want;
  } cases[] = {
      {"12", 10, "12.0"},
      {"12.50", 10, "12.5"},
      {"12.34", 10, "12.34"},
      {"0", 10, "0.0"},
      {"0.00", 10, "0.0"},
      {"1e3", 10, "1000.0"},
      {"100", "8.5", "85.0"},
      {100, 8.5, "85.0"},
      {"100", "9", "90.0"},
      // Two decimals rounded from the binary value.
      {"0.125", 10, "0.12"},
      {"2.675", 10, "2.67"},
      {"0.005", 10, "0.01"},
      // Not numbers.
      {"abc", 10, ""},
      {"", 10, ""},
      {" 12", 10, ""},
      {"12abc", 10, ""},
      {"0x10", 10, ""},
      {"1e400", 10, ""},
      {"100", nullptr, ""},
      {true, 10, ""},
      {jsonv::Array{}, 10, ""},
  };
  for (const auto& c : cases) {
    // The message names the kind of the price and adds its text only where it is a string, as the
    // table also holds a number, a bool and an array.
    EXPECT_EQ(wdl::MultiplyWdlPrice(c.x, c.d), c.want) << jsonv::KindName(c.x) << " "
                                                        << (c.x.is_string() ? c.x.as_string() : "");
  }
}

// The rule compares texts, not amounts: "0.000" and " 0" are zero as numbers but pass through
// unchanged.
TEST(WdlPrice, ZeroRule) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"0", "free"}, {"0.0", "free"}, {"0.00", "free"}, {"0.000", "0.000"}, {"", ""}, {"12.0", "12.0"}, {" 0", " 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(wdl::HandleWdlPrice(c.in), c.want) << c.in;
}

// Discount info is asked for with type 40101 and not with the other two types. Of several records
// the first one's price is returned as it stands, here "12.50" and not "99".
TEST(WdlPrice, BillPriceRequest) {
  struct Case {
    const char* billing_type;
    const char* discount_info;
  } cases[] = {{"40101", "true"}, {"40102", "false"}, {"0", "false"}};
  for (const auto& c : cases) {
    // A new platform for each case keeps the request count at one.
    fake::FakePlatform fp;
    datatest::DataRig rig(fp.BaseURL());
    fp.On("GET", kSpecList, fake::Answer::Json(R"({"code":0,"data":[{"price":"12.50"},{"price":"99"}]})"));
    EXPECT_EQ(wdl::FetchWdlBillPrice(*rig.http, "wf-1", c.billing_type), "12.50");
    auto reqs = fp.Requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].raw_query, std::string("detail.tags=wf-1&needDiscountInfo=") + c.discount_info +
                                     "&supportedTypes=" + c.billing_type + "&vendor=aliyun");
    EXPECT_EQ(reqs[0].Header("X-Domain-Code"), "P1");
  }
}

// The price must be a text inside an object inside an array. The number 12, a bare "1" or an
// object in place of the array all give an empty price, as do an error code and HTTP status 500.
TEST(WdlPrice, BillPriceWithoutUsableAnswerIsEmpty) {
  const fake::Answer answers[] = {
      fake::Answer::Json(R"({"code":0,"data":[]})"),
      fake::Answer::Json(R"({"code":0})"),
      fake::Answer::Json(R"({"code":0,"data":null})"),
      fake::Answer::Json(R"({"code":0,"data":{"price":"1"}})"),
      fake::Answer::Json(R"({"code":0,"data":[{"price":12}]})"),
      fake::Answer::Json(R"({"code":0,"data":["1"]})"),
      fake::Answer::Json(R"({"code":500123,"msg":"no"})"),
      fake::Answer::Json("{}", 500),
  };
  for (const auto& a : answers) {
    fake::FakePlatform fp;
    datatest::DataRig rig(fp.BaseURL());
    fp.On("GET", kSpecList, a);
    EXPECT_EQ(wdl::FetchWdlBillPrice(*rig.http, "wf-1", "40102"), "") << a.body;
  }
}

}  // namespace
