#pragma once
// The workflow commands' CLI errors: details made of texts, and what a
// failed request's error says about the service's answer.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "codes/cli_error.h"

namespace wdl {

using TextDetail = std::pair<std::string_view, std::string>;

// The CLI error of `code` whose details map each key to its text.
codes::CliError WdlError(int code, std::initializer_list<TextDetail> details);

// The service's message in a failed request's details (`api_msg` when it is
// text); "" otherwise.
std::string CliErrorAPIMsg(const codes::CliError& e);

// The HTTP status in a failed request's details: an integer as it is, a
// floating number cut toward zero when it lies within the 64-bit range; 0
// when absent, of another type or out of range.
int64_t CliErrorHTTPStatus(const codes::CliError& e);

}  // namespace wdl
