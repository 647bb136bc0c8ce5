#include "client/response.h"

#include <charconv>

#include "jsonv/json.h"

namespace client {
namespace {

tl::expected<void, std::string> TypeError(const jsonv::Value& v, std::string_view field, std::string_view want) {
  std::string what = jsonv::KindName(v);
  if (v.is_double() && !v.literal().empty()) what += " " + v.literal();
  return tl::unexpected("cannot decode " + what + " into field " + std::string(field) + " of type " + std::string(want));
}

tl::expected<void, std::string> DecodeText(const jsonv::Value* v, std::string_view field, std::string& out) {
  if (v == nullptr || v->is_null()) return {};
  if (!v->is_string()) return TypeError(*v, field, "string");
  out = v->as_string();
  return {};
}

tl::expected<void, std::string> DecodeCode(const jsonv::Value* v, int64_t& out) {
  if (v == nullptr || v->is_null()) return {};
  if (v->is_int()) {
    out = v->as_int();
    return {};
  }
  if (!v->is_double()) return TypeError(*v, "code", "int");
  // A whole number written without fraction or exponent, within 64 bits.
  const std::string& lit = v->literal();
  int64_t n = 0;
  auto [end, ec] = std::from_chars(lit.data(), lit.data() + lit.size(), n);
  if (lit.empty() || ec != std::errc() || end != lit.data() + lit.size()) return TypeError(*v, "code", "int");
  out = n;
  return {};
}

}  // namespace

tl::expected<jsonv::Value, std::string> Response::ParseBody() const { return jsonv::Parse(RawBody); }

tl::expected<void, std::string> DecodeEnvelope(std::string_view body, Response& r) {
  if (body.empty()) return {};
  auto parsed = jsonv::Parse(body);
  if (!parsed) return tl::unexpected(parsed.error());
  if (parsed->is_null()) return {};
  if (!parsed->is_object()) return TypeError(*parsed, "(answer)", "object");
  const jsonv::Object& o = parsed->as_object();
  if (auto ok = DecodeCode(o.find_ci("code"), r.Code); !ok) return ok;
  if (auto ok = DecodeText(o.find_ci("msg"), "msg", r.Msg); !ok) return ok;
  if (auto ok = DecodeText(o.find_ci("time"), "time", r.Time); !ok) return ok;
  if (const jsonv::Value* d = o.find_ci("data")) r.Data = *d;
  return {};
}

std::string ResolveMessage(const Response& r, std::string_view lang) {
  if (!r.Msg.empty()) return r.Msg;
  if (r.RawBody.empty()) return "";
  auto parsed = jsonv::Parse(r.RawBody);
  if (!parsed || !parsed->is_object()) return "";
  const jsonv::Object& o = parsed->as_object();
  std::string msg, message, i18n;
  if (!DecodeText(o.find_ci("msg"), "msg", msg) || !DecodeText(o.find_ci("message"), "message", message) ||
      !DecodeText(o.find_ci("message_i18n"), "message_i18n", i18n)) {
    return "";
  }
  if (!msg.empty()) return msg;
  const std::string& first = lang == "zh" ? i18n : message;
  const std::string& second = lang == "zh" ? message : i18n;
  return !first.empty() ? first : second;
}

}  // namespace client
