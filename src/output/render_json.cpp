// The JSON document of an envelope, with a streamed list in its place.
#include <cmath>
#include <ostream>
#include <span>
#include <string_view>

#include "codes/try.h"
#include "jsonv/json.h"
#include "output/emit.h"
#include "output/json_out.h"
#include "text/untrusted.h"

namespace output {
namespace {

using namespace json_out;

// The envelope as the JSON document's value.
jsonv::Value EnvelopeDocument(Envelope env) {
  auto doc = jsonv::Object::Map();
  doc.set("version", env.GetVersion());
  doc.set("request_id", env.GetRequestID());
  doc.set("exit_code", env.GetExitCode());
  doc.set("message", env.GetMessage());
  doc.set("data", env.data ? std::move(*env.data) : jsonv::Value());
  doc.set("metadata", env.GetMetadata().ToJSON());
  doc.set("error", ErrorJSON(env.GetError()));
  return doc;
}

codes::Error DocumentWriteFailed() { return Plain(std::string("write json: ") + kWriteFailed); }

// The writer's line break at `depth`: two blanks a level.
void Newline(jsonv::ChunkWriter& out, int depth) {
  out.Append("\n");
  out.Append(std::string(static_cast<size_t>(depth) * 2, ' '));
}

// The document `v` at `depth` with the stream's list in place of the member
// that `path` names (objects all the way), framed as the writer frames
// objects and lists: the members in their written order, "key": value.
// Once the stream refused a chunk, what follows is dropped: the caller's
// last flush tells.
EmitResult WriteAround(jsonv::ChunkWriter& out, const jsonv::Value& v, int depth,
                       std::span<const std::string_view> path, const ValueStream& stream) {
  if (path.empty()) {
    out.Append("[");
    for (size_t i = 0; i < stream.count; ++i) {
      if (i > 0) out.Append(",");
      Newline(out, depth + 1);
      const jsonv::Value element = stream.element(i);
      if (auto why = Unwritable(element)) return tl::unexpected(Plain("render json: " + *why));
      if (!out.Write(element, kIndented, depth + 1)) return tl::unexpected(DocumentWriteFailed());
    }
    if (stream.count > 0) Newline(out, depth);
    out.Append("]");
    return {};
  }
  out.Append("{");
  bool first = true;
  for (const jsonv::Object::Member* m : v.as_object().ordered()) {
    if (!first) out.Append(",");
    first = false;
    Newline(out, depth + 1);
    out.Quoted(m->first);
    out.Append(": ");
    if (m->first == path.front() && m->second.is_object() == (path.size() > 1)) {
      VORN_TRY(WriteAround(out, m->second, depth + 1, path.subspan(1), stream));
    } else {
      out.Write(m->second, kIndented, depth + 1);
    }
  }
  Newline(out, depth);
  out.Append("}");
  return {};
}

}  // namespace

std::optional<std::string> UnsupportedJSONValue(const jsonv::Value& v, BeyondDouble beyond) {
  switch (v.kind()) {
    case jsonv::Kind::Double: {
      double d = v.as_double();
      if (std::isnan(d)) return "json: unsupported value: NaN";
      if (!std::isinf(d)) return std::nullopt;
      // A number beyond the largest double in a decoded text: written or
      // named as it was received.
      if (!v.literal().empty()) {
        if (beyond == BeyondDouble::AsReceived) return std::nullopt;
        return "json: unsupported value: " + text::CapQuoted(v.literal());
      }
      return d > 0 ? "json: unsupported value: +Inf" : "json: unsupported value: -Inf";
    }
    case jsonv::Kind::Array:
      for (const auto& item : v.as_array()) {
        if (auto why = UnsupportedJSONValue(item, beyond)) return why;
      }
      return std::nullopt;
    case jsonv::Kind::Object:
      for (const auto& m : v.as_object().members()) {
        if (auto why = UnsupportedJSONValue(m.second, beyond)) return why;
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

EmitResult RenderJSON(std::ostream& w, Envelope env) {
  const jsonv::Value doc = EnvelopeDocument(std::move(env));
  if (auto why = Unwritable(doc)) return tl::unexpected(Plain("render json: " + *why));
  jsonv::ChunkWriter out = To(w);
  if (!out.Write(doc, kIndented) || !out.Flush()) return tl::unexpected(DocumentWriteFailed());
  if (!WriteAll(w, "\n")) return tl::unexpected(Plain(kWriteFailed));
  return {};
}

EmitResult RenderJSONStream(std::ostream& w, Envelope env, std::string_view key, const ValueStream& stream) {
  jsonv::Value doc = EnvelopeDocument(std::move(env));
  const jsonv::Value* data = doc.get("data");
  const jsonv::Value* list = data != nullptr ? data->get(key) : nullptr;
  // Without the member to stand in for, the stream has no place.
  if (list == nullptr || !list->is_array() || !list->as_array().empty()) {
    return tl::unexpected(Plain("render json: no empty list " + std::string(key) + " in the payload"));
  }
  if (auto why = Unwritable(doc)) return tl::unexpected(Plain("render json: " + *why));
  jsonv::ChunkWriter out = To(w);
  const std::string_view path[] = {"data", key};
  VORN_TRY(WriteAround(out, doc, 0, path, stream));
  if (!out.Append("\n") || !out.Flush()) return tl::unexpected(DocumentWriteFailed());
  return {};
}

}  // namespace output
