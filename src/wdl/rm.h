#pragma once
// Deleting one version of workflows of the current project: the targets the
// user named, the checks each passes before anything is deleted, the
// deletion itself and the per-target results.
#include <map>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "jsonv/value.h"

namespace client {
class Client;
}
namespace config {
struct Config;
}

namespace wdl {

// One workflow as the user named it: an ID or an exact name.
struct RmTarget {
  std::string value;
  bool by_id = false;
};

// The targets without repeats of the same text of the same kind (an ID and
// a name of the same text both stay); order kept.
std::vector<RmTarget> DedupeWdlRmTargets(const std::vector<RmTarget>& targets);

// The owner rule of the edit and delete checks: `current_user` is set and
// equals the row's `user_name`; otherwise the permission paths hold `path`.
bool OwnerOrPermitted(const config::Config& cfg, const std::vector<std::string>& perms, const jsonv::Object& row,
                      std::string_view path);

// The row of a target that exists once, has `version` and may be deleted by
// the user; the first failing check's error otherwise (30001, 30004, a
// mapped service failure, 30001 with reason "version_not_found", 30003).
tl::expected<jsonv::Object, codes::CliError> PrepareWdlRmTarget(client::Client& c, const config::Config& cfg,
                                                                const std::vector<std::string>& perms,
                                                                const RmTarget& target, const std::string& version);

// DELETE the row's version (project, zone and language as the query; module
// "workflow", domain headers, idempotent); a failure mapped by
// MapWdlRmAPIError under the target's text.
tl::expected<void, codes::CliError> DeleteValidatedWdl(client::Client& c, const config::Config& cfg,
                                                       const jsonv::Object& row, const RmTarget& target,
                                                       const std::string& version);

// The failures by target text: a text given as an ID and as a name shares one.
using RmErrors = std::map<std::string, codes::CliError>;

struct RmResultItem {
  std::string id;
  std::string status;   // "success" or "failed"
  std::string message;  // "-" or the reason
};

// One item per target, in order.
std::vector<RmResultItem> BuildWdlRmResultItems(const std::vector<RmTarget>& targets, const RmErrors& errors);

// The reason shown for a failed target ("-" without an error).
std::string WdlRmResultMessage(const codes::CliError* err);

}  // namespace wdl
