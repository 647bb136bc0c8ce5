#pragma once
// The project detail request and the rules built on it: role mapping, the
// not-found test, type names and the output mappings of `project current`
// and `project detail`.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "jsonv/value.h"
#include "project/records.h"

namespace client {
class Client;
}

namespace project {

// GET getDetailByCode with the code unchanged. 99999 "unmarshal project
// detail: ..." for an undecodable record; 41303 {"error": "project not found
// or no access", "code": code} for an empty one; client errors unchanged.
tl::expected<ProjectDetail, codes::CliError> FetchProjectDetail(client::Client& c, const std::string& code);

// "project:leader" -> "leader"; a code without a colon, or ending in one, whole.
std::string MapUserRole(std::string_view role_code);
// Lower-cased text contains "不存在", "not found" or "not exist".
bool ContainsNotFound(std::string_view text);
// A CLI error whose details say the project was not found: HTTP 404, or an
// api_msg that ContainsNotFound.
bool IsProjectNotFoundError(const codes::Error& err);
bool IsProjectNotFoundError(const codes::CliError& err);
// Whether the CLI error's details carry http_status equal to `status`.
bool HasHTTPStatus(const codes::CliError& err, int status);

// The detail's arrears state (BillingIsArrears of its billing group).
std::optional<bool> ProjectIsArrears(const ProjectDetail& d);
// "个人", "商务", ... or "Unknown(%d)".
std::string ProjectTypeName(int64_t type);
// The built-in region name of a zone in `lang` ("zh" Chinese, else English);
// the zone itself when the table has no row or the name is empty.
std::string ZoneDisplayName(std::string_view zone, std::string_view lang);

jsonv::Value BuildProjectCurrentOutput(const ProjectDetail& d, int64_t failed_count, std::string_view lang);
jsonv::Value BuildProjectDetailOutput(const ProjectDetail& d, std::string_view lang);

}  // namespace project
