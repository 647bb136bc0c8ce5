#include "wdl/errors.h"

#include <cmath>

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
  if (v == nullptr) return 0;
  if (v->is_int()) return v->as_int();
  if (!v->is_double()) return 0;
  const double d = std::trunc(v->as_double());
  // 2^63 itself does not fit; every double below it and from -2^63 on does.
  if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) return 0;
  return static_cast<int64_t>(d);
}

}  // namespace wdl
