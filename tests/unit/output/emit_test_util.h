#pragma once
// Helpers for the emitter tests: run Emit into a string and blank out the
// parts that change from run to run (request id, duration).
#include <regex>
#include <sstream>
#include <string>

#include "output/emit.h"

namespace output::emit_test {

struct Emitted {
  EmitResult result;
  std::string text;  // normalized
  std::string raw;
};

inline std::string Normalize(std::string s) {
  s = std::regex_replace(s, std::regex("req-[0-9A-HJKMNP-TV-Z]{26}"), "req-ID");
  return std::regex_replace(s, std::regex("\"duration_ms\": ?[0-9]+"), "\"duration_ms\":D");
}

inline Emitted Capture(const jsonv::Value& payload, std::vector<Option> opts) {
  std::ostringstream out;
  opts.insert(opts.begin(), WithWriter(out));
  auto r = Emit(payload, opts);
  return {r, Normalize(out.str()), out.str()};
}

inline Emitted CaptureNoPayload(std::vector<Option> opts) {
  std::ostringstream out;
  opts.insert(opts.begin(), WithWriter(out));
  auto r = EmitNoPayload(opts);
  return {r, Normalize(out.str()), out.str()};
}

inline codes::CliError TestError(jsonv::Value details = {}) {
  codes::Entry e;
  e.api_code = 5001;
  e.cli_code = 10001;
  e.exit_code = 5;
  e.type = "resource_not_found";
  e.retryable = false;
  e.msg_zh = "源文件或目录不存在";
  e.msg_en = "Source file or directory not found";
  e.hint_zh = "请检查路径";
  e.hint_en = "Check the path";
  return codes::NewFromEntry(e, std::move(details));
}

}  // namespace output::emit_test
