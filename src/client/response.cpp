/*
 * Turns an answer body into the envelope fields and picks the message to report. DecodeEnvelope
 * parses the text once, and body_ and Data then share ownership of that one tree, so Data stays
 * valid without the Response. ParseBody returns the kept tree or, when there is none, parses
 * RawBody and keeps the result; ResolveMessage falls back on it when Msg is empty.
 */
#include "client/response.h"

#include <utility>

#include "codes/try.h"
#include "jsonv/json.h"
#include "text/untrusted.h"

namespace client {
namespace {

tl::expected<void, std::string> TypeError(const jsonv::Value& v, std::string_view field, std::string_view want) {
  std::string what = jsonv::KindName(v);
  // The literal tells the reader of the error which number did not fit, where the kind alone would
  // not.
  if (v.is_double() && !v.literal().empty()) what += " " + text::CapQuoted(v.literal());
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
  auto n = jsonv::ExactInt64(*v);
  if (!n) return TypeError(*v, "code", "int");
  out = *n;
  return {};
}

}  // namespace

tl::expected<const jsonv::Value*, std::string> Response::ParseBody() const {
  if (body_) return body_.get();
  auto parsed = jsonv::Parse(RawBody);
  if (!parsed) return tl::unexpected(text::CapQuoted(parsed.error()));
  body_ = std::make_shared<jsonv::Value>(std::move(*parsed));
  return body_.get();
}

tl::expected<jsonv::Value*, std::string> Response::ParseBody() {
  // as_const selects the const overload; without it this function would call itself without end.
  // After it succeeds body_ is set, so the pointer returned is not null.
  VORN_TRY(std::as_const(*this).ParseBody());
  return body_.get();
}

tl::expected<void, std::string> DecodeEnvelope(std::string_view body, Response& r, jsonv::ListSink* sink,
                                               size_t max_values, size_t max_element_values) {
  if (body.empty()) {
    if (sink != nullptr) {
      // Nothing is parsed here, so the sink is reset by hand: restart drops elements handed over
      // by an earlier reading, and a count of 0 makes ListReader::Finish look in the decoded
      // answer.
      sink->lists = 0;
      if (sink->restart) sink->restart();
    }
    return {};
  }
  VORN_TRY_ASSIGN(auto parsed,
                  jsonv::Parse(body, {.max_values = max_values, .sink = sink, .max_element_values = max_element_values}));
  auto whole = std::make_shared<jsonv::Value>(std::move(parsed));
  if (whole->is_null()) {
    r.body_ = std::move(whole);
    return {};
  }
  if (!whole->is_object()) return TypeError(*whole, "(answer)", "object");
  const jsonv::Object& o = whole->as_object();
  // The fields are filled in turn, so a `time` of the wrong type fails with Code and Msg already
  // set, while Data and body_ are untouched.
  if (auto ok = DecodeCode(o.find_ci("code"), r.Code); !ok) return ok;
  if (auto ok = DecodeText(o.find_ci("msg"), "msg", r.Msg); !ok) return ok;
  if (auto ok = DecodeText(o.find_ci("time"), "time", r.Time); !ok) return ok;
  // Data takes its own share of the tree before the move below gives the other to body_. The cast
  // is allowed because the tree was created non-const and only `o` views it as const.
  if (const jsonv::Value* d = o.find_ci("data")) r.Data = DataRef(whole, const_cast<jsonv::Value*>(d));
  r.body_ = std::move(whole);
  return {};
}

std::string ResolveMessage(const Response& r, std::string_view lang) {
  if (!r.Msg.empty()) return r.Msg;
  if (r.RawBody.empty()) return "";
  auto parsed = r.ParseBody();
  if (!parsed || !(*parsed)->is_object()) return "";
  const jsonv::Object& o = (*parsed)->as_object();
  std::string msg, message, i18n;
  if (!DecodeText(o.find_ci("msg"), "msg", msg) || !DecodeText(o.find_ci("message"), "message", message) ||
      !DecodeText(o.find_ci("message_i18n"), "message_i18n", i18n)) {
    return "";
  }
  if (!msg.empty()) return msg;
  // For "zh" with an empty message_i18n and a message of "Failed", `first` is empty and "Failed"
  // is returned from `second`.
  const std::string& first = lang == "zh" ? i18n : message;
  const std::string& second = lang == "zh" ? message : i18n;
  return !first.empty() ? first : second;
}

}  // namespace client
