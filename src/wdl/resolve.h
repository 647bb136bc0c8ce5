#pragma once
// Finding one workflow by name and optional version: in the current project
// first, in the public library second, and, when a version was asked for and
// neither had it, the error that explains the miss best.
#include <optional>
#include <string>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "wdl/info.h"

namespace client {
class Client;
}

namespace wdl {

inline constexpr const char* kVersionHint = "请使用 vorn workflow ls 或 wdl info 查看可用版本";

// Who asks and where: the project code every request names, and the viewer
// of the visibility tests.
struct LookupScope {
  std::string project;
  Viewer viewer;
};

// The project's detail of `name` (in `version` when not empty). Needs the
// detail permission; every failure is a 30101 or 30102 CLI error.
tl::expected<InfoPayload, codes::CliError> FetchWdlPrivateInfo(client::Client& c, const LookupScope& scope,
                                                               const std::string& name, const std::string& version);

// The public library's workflow named exactly `name`; every failure is a
// 30103 or 30104 CLI error.
tl::expected<InfoPayload, codes::CliError> FetchWdlPublicInfo(client::Client& c, const LookupScope& scope,
                                                              const std::string& name, const std::string& version);

// The project first, the public library second; a look-up counts only when
// its payload has a name. Not found (no payload, no error) when neither has
// it and no version was asked for; with a version, the error of
// WdlLookupErrForVersion.
tl::expected<std::optional<InfoPayload>, codes::CliError> FetchWdlInfoResolved(client::Client& c,
                                                                               const LookupScope& scope,
                                                                               const std::string& name,
                                                                               const std::string& version);

// The error of a miss in a given version: a missing-version error of either
// look-up, else a new one when the name exists somewhere, else the project's
// error, else a new missing-version error, else the public library's error.
codes::CliError WdlLookupErrForVersion(client::Client& c, const std::string& project, const std::string& name,
                                       const std::string& version, const codes::CliError* private_err,
                                       const codes::CliError* public_err);

// Whether an error reports a missing version.
bool WdlErrIsVersionNotFound(const codes::CliError* err);

// Whether a workflow of that name is listed in the project or, failing
// that, in the public library (failures count as not listed).
bool WdlWorkflowNameListed(client::Client& c, const std::string& project, const std::string& name);

}  // namespace wdl
