/*
 * Builds the options that shape a request: the functions returning an Option capture their
 * argument and write it into the Request when the option is applied. WithModule differs, changing
 * its own copy of the context and returning that. Where two options set the same field, the one
 * applied last wins.
 */
#include "client/client.h"

namespace client {

Context WithModule(Context ctx, std::string module) {
  ctx.module = std::move(module);
  return ctx;
}

Option WithBody(jsonv::Value v) {
  return [v = std::move(v)](Request& r) { r.body = v; };
}

Option WithRawBody(std::string content_type, std::string body) {
  // Held as a shared constant, so copying the option or applying it to several requests copies a
  // pointer and not the bytes.
  auto raw = std::make_shared<const RawBody>(RawBody{std::move(body), {}, std::nullopt});
  return [type = std::move(content_type), raw](Request& r) {
    r.raw_body = raw;
    r.raw_content_type = type;
  };
}

Option WithRawBody(std::string content_type, BodyReader reader, std::optional<int64_t> length) {
  auto raw = std::make_shared<const RawBody>(RawBody{{}, std::move(reader), length});
  return [type = std::move(content_type), raw](Request& r) {
    r.raw_body = raw;
    r.raw_content_type = type;
  };
}

Option WithQuery(Query values) {
  return [values = std::move(values)](Request& r) { r.query = values; };
}

Option WithDomain() {
  return [](Request& r) { r.with_domain = true; };
}

Option WithDomainProject(std::string code) {
  return [code = std::move(code)](Request& r) { r.domain_project = code; };
}

Option WithDomainZone(std::string zone) {
  return [zone = std::move(zone)](Request& r) { r.domain_zone = zone; };
}

Option WithTimeout(std::chrono::milliseconds d) {
  return [d](Request& r) { r.timeout = d; };
}

Option WithIdempotent(bool b) {
  return [b](Request& r) { r.idempotent = b; };
}

Option WithSkipCodeCheck() {
  return [](Request& r) { r.skip_code_check = true; };
}

Option WithListSink(jsonv::ListSink* sink) {
  // Only the pointer is kept, so the sink must outlive the call that uses it.
  return [sink](Request& r) { r.list_sink = sink; };
}

Option WithMaxAnswerBytes(size_t bytes) {
  return [bytes](Request& r) { r.answer_bounds.bytes = bytes; };
}

Option WithAnswerBounds(AnswerBounds bounds) {
  // Replaces all the bounds, a byte limit set earlier by WithMaxAnswerBytes included.
  return [bounds](Request& r) { r.answer_bounds = bounds; };
}

}  // namespace client
