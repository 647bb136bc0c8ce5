#pragma once
// The CLI error a command reports when its --json input cannot be read or
// decoded.
#include <string_view>

#include "codes/cli_error.h"

namespace params {

enum class Wording { Chinese, English };

// The CLI error of `code` with the details
//   Chinese: {"error": "JSON 入参解析失败: <err>", "hint": "请检查 --json 入参格式，..."}
//   English: {"error": "failed to parse JSON input: <err>", "hint": "check the --json input format; ..."}
codes::CliError MergeFailure(int code, std::string_view merge_error, Wording wording = Wording::Chinese);

}  // namespace params
