#pragma once
// The platform's decoded answer envelope.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "client/transport.h"
#include "codes/try.h"
#include "jsonv/json.h"
#include "jsonv/value.h"

namespace client {

// The identity decoder: any JSON value into a jsonv::Value.
inline tl::expected<void, std::string> FromJSON(const jsonv::Value& in, jsonv::Value& out) {
  out = in;
  return {};
}

// The answer's `data` member, read like an optional value. It lives inside
// the decoded body it came with, so taking it copies nothing; a value set
// here directly is held on its own.
class DataRef {
 public:
  DataRef() = default;
  DataRef(std::nullopt_t) {}
  DataRef(jsonv::Value v) : owner_(std::make_shared<jsonv::Value>(std::move(v))), v_(owner_.get()) {}
  // The value at `v`, a part of `owner`.
  DataRef(std::shared_ptr<jsonv::Value> owner, jsonv::Value* v) : owner_(std::move(owner)), v_(v) {}

  bool has_value() const { return v_ != nullptr; }
  explicit operator bool() const { return v_ != nullptr; }
  const jsonv::Value& operator*() const { return *v_; }
  jsonv::Value& operator*() { return *v_; }
  const jsonv::Value* operator->() const { return v_; }
  jsonv::Value* operator->() { return v_; }
  jsonv::Value value_or(jsonv::Value fallback) const { return v_ != nullptr ? *v_ : std::move(fallback); }
  operator std::optional<jsonv::Value>() const& {
    return v_ != nullptr ? std::optional<jsonv::Value>(*v_) : std::nullopt;
  }
  operator std::optional<jsonv::Value>() && {
    return v_ != nullptr ? std::optional<jsonv::Value>(std::move(*v_)) : std::nullopt;
  }

 private:
  std::shared_ptr<jsonv::Value> owner_;
  jsonv::Value* v_ = nullptr;
};

struct Response {
  int64_t Code = 0;
  std::string Msg;
  // The `data` member as decoded JSON; none when the member is absent (or
  // the body empty). A JSON null is kept as a null value.
  DataRef Data;
  std::string Time;
  int Status = 0;       // HTTP status
  Headers RawHeaders;   // answer headers
  std::string RawBody;  // the whole body as received

  // Whether the answer code is 0, as the call itself checks it.
  bool IsSuccess() const { return Code == 0; }

  // Decodes `data` into v. Absent or null data leaves v unchanged and is no
  // error. Any T with `tl::expected<void, std::string> FromJSON(const
  // jsonv::Value&, T&)` found by argument-dependent look-up can be decoded.
  template <class T>
  tl::expected<void, std::string> UnmarshalData(T& v) const {
    if (!Data || Data->is_null()) return {};
    return FromJSON(*Data, v);
  }

  // Decodes the whole body into v (for answers with fields beside `data`);
  // an empty body leaves v unchanged and is no error.
  template <class T>
  tl::expected<void, std::string> Unmarshal(T& v) const {
    if (RawBody.empty()) return {};
    VORN_TRY_ASSIGN(auto parsed, ParseBody());
    if (parsed->is_null()) return {};
    return FromJSON(*parsed, v);
  }

  // The whole body as decoded, `data` included; decoded once (with the
  // envelope, or here on first use) and kept with the answer. Fails for a
  // body that is not JSON, the empty body included.
  tl::expected<const jsonv::Value*, std::string> ParseBody() const;
  // The same for taking parts out of the body (which Data may share).
  tl::expected<jsonv::Value*, std::string> ParseBody();

  // The decoded body, shared with Data (set by DecodeEnvelope).
  mutable std::shared_ptr<jsonv::Value> body_;
};

// Decodes an answer body into the envelope fields of `r` (member names matched
// without regard to case). An empty body or the literal null leaves them at
// their zero values. Fails on text that is not JSON, on anything but an
// object, and on a member whose type does not fit (`code` a whole number
// within 64 bits, `msg` and `time` texts; null fits every member). A sink
// takes the elements of one list as they are decoded (jsonv::ListSink). A
// body of more than `max_values` JSON values fails; with
// `max_element_values`, an element the sink takes is bounded by that apart
// (jsonv::ParseOptions).
tl::expected<void, std::string> DecodeEnvelope(std::string_view body, Response& r, jsonv::ListSink* sink = nullptr,
                                               size_t max_values = jsonv::kMaxValues, size_t max_element_values = 0);

// The message to report for an answer: `msg` when not empty, else from the
// body's `msg`, then `message_i18n` and `message` (for "zh") or `message` and
// `message_i18n` (any other language); empty when none is a non-empty text.
std::string ResolveMessage(const Response& r, std::string_view lang);

}  // namespace client
