/*
 * Wraps the message of a failed JSON merge in a details object, adds a hint on the accepted input
 * forms in the chosen language, and attaches both to the caller's error code.
 */
#include "params/merge_error.h"

#include <string>

namespace params {

codes::CliError MergeFailure(int code, std::string_view merge_error, Wording wording) {
  jsonv::Object details = jsonv::Object::Map();
  if (wording == Wording::Chinese) {
    details.set("error", "JSON 入参解析失败: " + std::string(merge_error));
    details.set("hint", "请检查 --json 入参格式，支持内联 JSON、@文件、- (stdin) 或 VORN_JSON_PARAM 环境变量");
  } else {
    details.set("error", "failed to parse JSON input: " + std::string(merge_error));
    details.set("hint",
                "check the --json input format; supports inline JSON, @file, - (stdin), or the VORN_JSON_PARAM env var");
  }
  return codes::New(code, jsonv::Value(std::move(details)));
}

}  // namespace params
