#pragma once
// Look-ups that turn a remote path into the platform's record, and the zone of
// another project. Each takes the CLI code it fails with from its caller, so
// that copy, move and upload report their own codes; the cause's text is kept
// in the `error` detail. None of them prints anything.
#include <string>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "data/record.h"

namespace config {
struct Config;
}
namespace client {
class Client;
}

namespace data {

// The object at abs_path in a project and zone (empty: the current ones).
// One trailing "/" is dropped; "" and "/" fail with {"error":"empty path"}
// and send nothing. Any query failure, a missing object included, fails with
// fail_code and {"error": the cause's text, "path": the path looked up}.
tl::expected<MetaQueryRecord, codes::CliError> LookupObjectByPathInProject(config::Config* cfg, client::Client& http,
                                                                           const std::string& abs_path, int fail_code,
                                                                           const std::string& project_id,
                                                                           const std::string& zone);
tl::expected<MetaQueryRecord, codes::CliError> LookupObjectByPath(config::Config* cfg, client::Client& http,
                                                                  const std::string& abs_path, int fail_code);

// The same look-up, which must find a directory; any other record fails with
// {"error":"not a directory: <dir_path>","path": dir_path} (as given).
tl::expected<MetaQueryRecord, codes::CliError> LookupDirectoryByPathInProject(config::Config* cfg,
                                                                              client::Client& http,
                                                                              const std::string& dir_path,
                                                                              int fail_code,
                                                                              const std::string& project_id,
                                                                              const std::string& zone);
tl::expected<MetaQueryRecord, codes::CliError> LookupDirectoryByPath(config::Config* cfg, client::Client& http,
                                                                     const std::string& dir_path, int fail_code);

// The zone of a project. The current project (both empty counts as equal)
// gives fallback_zone without a request; otherwise the first non-empty of the
// project detail's zone, dataZone and projectZone. Failures carry fail_code
// and {"error": ..., "project": project_code}.
tl::expected<std::string, codes::CliError> GetProjectZone(config::Config* cfg, client::Client& http,
                                                          const std::string& project_code,
                                                          const std::string& fallback_zone, int fail_code);

}  // namespace data
