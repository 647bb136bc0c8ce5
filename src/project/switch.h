#pragma once
// Finding the target of a project switch and changing the configuration for it.
#include <chrono>
#include <optional>
#include <string>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "project/list_query.h"
#include "project/records.h"

namespace client {
class Client;
}
namespace config {
struct Config;
}

namespace project {

// The first record of every page (keyword = the input) whose trimmed code
// (or name) equals the trimmed input exactly; nullopt when none.
tl::expected<std::optional<ProjectRecord>, codes::CliError> LookupProjectRecordByExactCode(const PageSource& source,
                                                                                          const std::string& code);
tl::expected<std::optional<ProjectRecord>, codes::CliError> LookupProjectRecordByExactName(const PageSource& source,
                                                                                          const std::string& name);

// The target of a switch in `zone`: by code (id wins) through the detail,
// else the project list; by exact name through the project list.
//   41002 detail refused with HTTP 403; 41001 code found nowhere;
//   41007 no project with that exact name.
tl::expected<ProjectDetail, codes::CliError> ResolveProjectForSwitch(client::Client& c, const PageSource& source,
                                                                     const std::string& zone, const std::string& id,
                                                                     const std::string& name);

// Sets current_project and data_cwd ("/Files"); when the code changes, empties
// the five terminal_* keys. Returns true when one of them was set (the
// caller tells the user).
bool ApplyProjectSwitch(config::Config& cfg, const std::string& code);

// RFC 3339 in UTC with whole seconds and "Z".
std::string SwitchTime(std::chrono::system_clock::time_point t);
// RFC 3339 text shown as local "YYYY-MM-DD HH:MM:SS"; other text unchanged.
std::string FormatSwitchTime(const std::string& text);

}  // namespace project
