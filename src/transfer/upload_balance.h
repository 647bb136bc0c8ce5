#pragma once
// The billing-group balance check that uploads (all but the web mode) make
// before anything is sent.
#include <tl/expected.hpp>

#include "codes/cli_error.h"

namespace config {
struct Config;
}
namespace client {
class Client;
}

namespace transfer {

inline constexpr const char* kBalanceCheckPath = "/api/billing/vornBillingProject/judgeBillingGroupBalance";

// Nothing when the upload may go on. Without a current project nothing is
// asked. Otherwise GET the balance check (projectId, type "3"; idempotent):
// its failure is returned as the client made it; data true passes; false,
// null or no data fail with 12020 {"error":"余额不足！","hint":...}; data
// of another kind with 99999 "unmarshal balance check: ...".
tl::expected<void, codes::CliError> CheckBillingGroupBalance(const config::Config* cfg, client::Client& http);

}  // namespace transfer
