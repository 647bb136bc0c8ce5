#pragma once
// The error of a task submission that failed on our side of the request:
// 81201 with the cause under "error" (shell tasks and workflow runs alike).
#include <string>

#include "codes/cli_error.h"
#include "codes/names.h"

namespace task {

inline codes::CliError RunFailed(const std::string& error) {
  return codes::New(codes::kTaskRunFailed, codes::ErrorDetail(error));
}

}  // namespace task
