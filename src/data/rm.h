#pragma once
// `vorn data rm`: what a deletion would remove, and the deletion itself. The
// confirmation between the two is the command's.
#include <cstdint>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "codes/cli_error.h"

namespace config {
struct Config;
}
namespace client {
class Client;
}

namespace data {

// The comma-separated argument resolved against cwd (empty: /Files), empty
// elements skipped, blanks kept, order and repeats kept.
std::vector<std::string> ResolveRmPaths(const std::string& cwd, const std::string& argument);

// How many files deleting `paths` would remove, counted by the platform in
// the current project and zone: 0 without a request when there are no paths,
// and 0 when the answer holds no readable count. A failed request is the
// client's CLI error.
tl::expected<int64_t, codes::Error> CountRemovable(const config::Config* cfg, client::Client& http,
                                                   const std::vector<std::string>& paths);

// Deletes `paths`, `count` files by CountRemovable (one request, never
// retried); a failed request is the client's CLI error told as
// DeletionFailure.
tl::expected<void, codes::Error> Remove(const config::Config* cfg, client::Client& http,
                                        const std::vector<std::string>& paths, int64_t count);

// A refused or failed deletion keeps its row's type, exit code and business
// code and speaks of the deletion: its message is the server's (taken out of
// the details), else "deletion failed", with no hint; the details keep the
// cause and carry `total_count`, the count of files the deletion was for.
codes::CliError DeletionFailure(codes::CliError e, int64_t count);

}  // namespace data
