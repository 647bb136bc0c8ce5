#pragma once
// Failed-task counts and billing groups of projects, and the arrears rule.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "project/records.h"

namespace client {
class Client;
}

namespace project {

// A decimal integer as the platform writes counts: an optional sign and digits.
std::optional<int64_t> ParseDecimalInt(std::string_view text);
// A decimal floating-point number (amounts sent as texts); nullopt when it does not read.
std::optional<double> ParseDecimalFloat(std::string_view text);

// In arrears when the balance is below the threshold or 0 or less; nullopt
// (undecided) without a billing group or when either text is not a number.
std::optional<bool> BillingIsArrears(const BillingInfo* billing);

// Failed-task counts of a page of projects: every requested code gets an
// entry. Failures of any kind give an empty mapping (no request without codes).
std::map<std::string, int64_t> FetchFailedTaskCountsBatch(client::Client& c, const std::vector<std::string>& codes,
                                                          const std::string& zone);

// Billing groups of a page of projects by code; failures give an empty mapping.
std::map<std::string, BillingInfo> FetchProjectBillingBatch(client::Client& c, const std::vector<std::string>& codes,
                                                            const std::string& zone);

// The failed-task count of one project (the X-Zone header stays the current
// region's). A count that is not an integer is a plain error.
tl::expected<int64_t, codes::Error> FetchFailedTaskCount(client::Client& c, const std::string& project_code,
                                                         const std::string& zone);

}  // namespace project
