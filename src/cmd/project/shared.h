#pragma once
// What the project commands share.
#include <optional>
#include <string>

#include "codes/cli_error.h"
#include "codes/names.h"
#include "project/detail.h"

namespace cmd {

// The CLI error `code` whose details name the error and the project code.
inline codes::Error ProjectCodeFailure(int code, std::string error, const std::string& project_code) {
  jsonv::Object details;
  details.set("error", std::move(error));
  details.set("code", project_code);
  return codes::Error(codes::New(code, std::move(details)));
}

// A refused project detail look-up as "project not found or no access"; other
// failures are nullopt.
inline std::optional<codes::Error> ProjectNotFound(const codes::CliError& e, const std::string& project_code) {
  if (!project::IsProjectNotFoundError(e)) return std::nullopt;
  return ProjectCodeFailure(codes::kProjectNotFoundOrNoAccess, "project not found or no access", project_code);
}

}  // namespace cmd
