#pragma once
// Prices of the workflow catalogue. Prices are texts throughout; the
// arithmetic reads them as numbers only to scale them and write them back.
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "client/transport.h"
#include "codes/cli_error.h"
#include "jsonv/value.h"

namespace client {
class Client;
}

namespace wdl {

// The billing type of a subscription workflow.
inline constexpr std::string_view kSubscriptionBillingType = "40101";

// A value as a number: a JSON number, or a text that is wholly a decimal
// floating-point number (or an infinity or NaN word); a text beyond the
// range of a double, and every other value, is none.
std::optional<double> ToFloat64(const jsonv::Value& v);

// x × d ÷ 10 with two decimals, rounded from the binary value, and then one
// trailing "0" and after it one trailing "." dropped: 12 at 10 gives "12.0",
// 12.5 "12.5", 100 at 8.5 "85.0". "" when either is not a number.
std::string MultiplyWdlPrice(const jsonv::Value& x, const jsonv::Value& d);

// "free" for exactly "0", "0.0" or "0.00"; any other text unchanged.
std::string HandleWdlPrice(std::string_view price);

// The price of one workflow in the billing service (GET
// vornSpecification/listRecord for the origin id and billing type), an
// answer of at most `max_answer_bytes`: the first record's `price` as it
// came; "" when the request fails or the answer holds no such record.
std::string FetchWdlBillPrice(client::Client& c, const std::string& origin_id, const std::string& billing_type,
                              size_t max_answer_bytes = client::kMaxAnswerBytes);
// The same, with the error of a request that failed; an answer that holds
// no such record is "".
tl::expected<std::string, codes::CliError> LookUpWdlBillPrice(client::Client& c, const std::string& origin_id,
                                                              const std::string& billing_type,
                                                              size_t max_answer_bytes = client::kMaxAnswerBytes);

}  // namespace wdl
