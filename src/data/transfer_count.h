#pragma once
// How many files a copy or move would touch, asked of the platform before
// the transfer so that the callers can hold the MaxTransferFileCount cap.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "jsonv/value.h"

namespace config {
struct Config;
}
namespace client {
class Client;
}

namespace data {

inline constexpr int64_t kMaxTransferFileCount = 10000;

// The count request of the removal endpoint for `paths` in the current
// project and zone (idempotent; it never deletes): the answer's `data`, or
// the client's error.
tl::expected<std::optional<jsonv::Value>, codes::CliError> RequestFileCount(const config::Config* cfg,
                                                                            client::Client& http,
                                                                            const std::vector<std::string>& paths);

// The server's file count under the remote paths (the count request of the
// removal endpoint; it never deletes). No paths: 0 and nothing is sent. A
// failed request fails with fail_code and {"error": the cause's text}; an
// answer without a readable count fails with fail_code and {"error":
// "file count not readable from the answer"}. The count is never guessed, so
// the cap holds.
tl::expected<int64_t, codes::CliError> CountTransferFiles(config::Config* cfg, client::Client& http,
                                                          const std::vector<std::string>& paths, int fail_code);

}  // namespace data
