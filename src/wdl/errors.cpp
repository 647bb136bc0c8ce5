/*
 * Packs text details into a CLI error and reads the service's message and HTTP status back out of
 * one.
 */
#include "wdl/errors.h"

#include "jsonv/members.h"

namespace wdl {

codes::CliError WdlError(int code, std::initializer_list<TextDetail> details) {
  jsonv::Object m = jsonv::Object::Map();
  for (const auto& [key, value] : details) m.set(std::string(key), value);
  return codes::New(code, jsonv::Value(std::move(m)));
}

std::string CliErrorAPIMsg(const codes::CliError& e) {
  return jsonv::TextOf(e.data, "api_msg");
}

int64_t CliErrorHTTPStatus(const codes::CliError& e) {
  const jsonv::Value* v = e.data.get("http_status");
  // Zero doubles as "no status", so callers cannot tell an absent one from an unreadable one.
  if (v == nullptr) return 0;
  return jsonv::WholeNumber(*v, jsonv::Fraction::Drop).value_or(0);
}

}  // namespace wdl
