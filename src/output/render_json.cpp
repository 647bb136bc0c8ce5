#include <cmath>
#include <ostream>
#include <span>
#include <string_view>

#include "codes/try.h"
#include "jsonv/json.h"
#include "output/emit.h"
#include "text/untrusted.h"

namespace output {
namespace {

constexpr const char* kWriteFailed = "write failed";

// A number beyond the largest double that came in an answer goes out as the
// text it came as: the table shows it so, and the envelope must not be lost
// for it.
constexpr jsonv::WriteOptions kCompact{.beyond_double_as_received = true};
constexpr jsonv::WriteOptions kIndented{.indent = true, .beyond_double_as_received = true};

std::optional<std::string> Unwritable(const jsonv::Value& v) {
  return UnsupportedJSONValue(v, BeyondDouble::AsReceived);
}

codes::Error Plain(std::string text) { return codes::Error::Plain(std::move(text)); }

// Writes `text` and flushes; false when the stream refused it.
bool WriteAll(std::ostream& w, std::string_view text) {
  w.write(text.data(), static_cast<std::streamsize>(text.size()));
  w.flush();
  return static_cast<bool>(w);
}

jsonv::Value ErrorJSON(const std::optional<ErrorInfo>& e) { return e ? e->ToJSON() : jsonv::Value(); }

// The end line: {"status":"end","summary":{"failed":F,"success":S,"total":T}}.
EmitResult WriteEndLine(std::ostream& w, int64_t total, int64_t success, int64_t failed,
                        const jsonv::Array* failed_items) {
  auto summary = jsonv::Object::Map();
  summary.set("failed", failed);
  summary.set("success", success);
  summary.set("total", total);
  if (failed_items != nullptr && !failed_items->empty()) summary.set("failed_items", *failed_items);
  auto line = jsonv::Object::Map();
  line.set("status", "end");
  line.set("summary", std::move(summary));
  jsonv::Value v(std::move(line));
  if (auto why = Unwritable(v)) return tl::unexpected(Plain("ndjson: marshal summary: " + *why));
  if (!WriteAll(w, jsonv::Write(v, kCompact) + "\n")) {
    return tl::unexpected(Plain(std::string("ndjson: write summary line: ") + kWriteFailed));
  }
  return {};
}

// One line of the NDJSON record mode.
EmitResult WriteRecordLine(std::ostream& w, const Envelope& env, const jsonv::Value& data,
                           const std::optional<ErrorInfo>& error, int64_t exit_code, const std::string& message) {
  auto line = jsonv::Object::Map();
  line.set("data", data);
  line.set("error", ErrorJSON(error));
  line.set("exit_code", exit_code);
  line.set("message", message);
  line.set("metadata", Metadata{}.ToJSON());
  line.set("request_id", env.GetRequestID());
  line.set("version", env.GetVersion());
  jsonv::Value v(std::move(line));
  if (auto why = Unwritable(v)) return tl::unexpected(Plain("ndjson: marshal record line: " + *why));
  if (!WriteAll(w, jsonv::Write(v, kCompact) + "\n")) {
    return tl::unexpected(Plain(std::string("ndjson: write record line: ") + kWriteFailed));
  }
  return {};
}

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

// A JSON document written in pieces of about 64 KiB, each checked as it
// goes out.
class Pieces {
 public:
  explicit Pieces(std::ostream& w) : w_(w) {}
  std::string& text() { return text_; }
  bool Flush(bool always) {
    if (!always && text_.size() < 65536) return true;
    const bool ok = WriteAll(w_, text_);
    text_.clear();
    return ok;
  }

 private:
  std::ostream& w_;
  std::string text_;
};

// The writer's line break at `depth`: two blanks a level.
void Newline(std::string& out, int depth) {
  out.push_back('\n');
  out.append(static_cast<size_t>(depth) * 2, ' ');
}

// `v` as the indented writer puts it at `depth` of a document. The writer
// starts from depth 0, so each of its line breaks gets the depth's blanks
// (a line break of its own stands only between tokens: texts write \n).
void AppendIndented(std::string& out, const jsonv::Value& v, int depth, std::string& scratch) {
  scratch.clear();
  jsonv::WriteTo(scratch, v, kIndented);
  for (size_t start = 0;;) {
    const size_t nl = scratch.find('\n', start);
    out.append(scratch, start, nl == std::string::npos ? std::string::npos : nl - start);
    if (nl == std::string::npos) break;
    Newline(out, depth);
    start = nl + 1;
  }
}

// The document `v` at `depth` with the stream's list in place of the member
// that `path` names (objects all the way), framed as the writer frames
// objects and lists: the members in their written order, "key": value.
EmitResult WriteAround(Pieces& out, const jsonv::Value& v, int depth, std::span<const std::string_view> path,
                       const ValueStream& stream, std::string& scratch) {
  const auto failed = [] { return tl::unexpected(Plain(std::string("write json: ") + kWriteFailed)); };
  std::string& text = out.text();
  if (path.empty()) {
    text.push_back('[');
    for (size_t i = 0; i < stream.count; ++i) {
      if (i > 0) text.push_back(',');
      Newline(text, depth + 1);
      const jsonv::Value element = stream.element(i);
      if (auto why = Unwritable(element)) return tl::unexpected(Plain("render json: " + *why));
      AppendIndented(text, element, depth + 1, scratch);
      if (!out.Flush(false)) return failed();
    }
    if (stream.count > 0) Newline(text, depth);
    text.push_back(']');
    return {};
  }
  text.push_back('{');
  bool first = true;
  for (const jsonv::Object::Member* m : v.as_object().ordered()) {
    if (!first) text.push_back(',');
    first = false;
    Newline(text, depth + 1);
    text += jsonv::Quote(m->first);
    text += ": ";
    if (m->first == path.front() && m->second.is_object() == (path.size() > 1)) {
      VORN_TRY(WriteAround(out, m->second, depth + 1, path.subspan(1), stream, scratch));
    } else {
      AppendIndented(text, m->second, depth + 1, scratch);
    }
  }
  Newline(text, depth);
  text.push_back('}');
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

tl::expected<std::string, std::string> RenderEnvelopeJSON(Envelope env) {
  jsonv::Value v = EnvelopeDocument(std::move(env));
  if (auto why = Unwritable(v)) return tl::unexpected(*why);
  return jsonv::Write(v, kIndented);
}

EmitResult RenderJSON(std::ostream& w, Envelope env) {
  auto doc = RenderEnvelopeJSON(std::move(env));
  if (!doc) return tl::unexpected(Plain("render json: " + doc.error()));
  if (!WriteAll(w, *doc)) return tl::unexpected(Plain(std::string("write json: ") + kWriteFailed));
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
  Pieces out(w);
  std::string scratch;
  const std::string_view path[] = {"data", key};
  VORN_TRY(WriteAround(out, doc, 0, path, stream, scratch));
  out.text().push_back('\n');
  if (!out.Flush(true)) return tl::unexpected(Plain(std::string("write json: ") + kWriteFailed));
  return {};
}

EmitResult RenderNDJSON(std::ostream& w, const Envelope& env) {
  if (const auto& data = env.GetData()) {
    if (auto why = Unwritable(*data)) return tl::unexpected(Plain("ndjson: marshal data: " + *why));
    if (!WriteAll(w, jsonv::Write(*data, kCompact) + "\n")) {
      return tl::unexpected(Plain(std::string("ndjson: write data line: ") + kWriteFailed));
    }
  }
  bool ok = env.GetExitCode() == 0;
  return WriteEndLine(w, 1, ok ? 1 : 0, ok ? 0 : 1, nullptr);
}

EmitResult RenderNDJSONRecords(std::ostream& w, const Envelope& env, const Records& records,
                               const std::optional<SummaryCounts>& summary) {
  if (!records.is_list) return RenderNDJSON(w, env);
  int64_t success = 0;
  int64_t failed = 0;
  for (const auto& rec : records.lines) {
    int64_t exit_code = rec.exit_code.value_or(env.GetExitCode());
    const std::optional<ErrorInfo>& error = rec.error ? rec.error : env.GetError();
    const std::string& message = rec.message ? *rec.message : env.GetMessage();
    if (exit_code != 0 || error) {
      ++failed;
    } else {
      ++success;
    }
    VORN_TRY(WriteRecordLine(w, env, rec.data, error, exit_code, message));
  }
  if (summary) return WriteEndLine(w, summary->total, summary->success, summary->failed, &summary->failed_items);
  return WriteEndLine(w, static_cast<int64_t>(records.lines.size()), success, failed, nullptr);
}

EmitResult RenderNDJSONStream(std::ostream& w, const Envelope& env, const ValueStream& stream,
                              const std::optional<SummaryCounts>& summary) {
  const bool ok = env.GetExitCode() == 0 && !env.GetError();
  for (size_t i = 0; i < stream.count; ++i) {
    VORN_TRY(WriteRecordLine(w, env, stream.element(i), env.GetError(), env.GetExitCode(), env.GetMessage()));
  }
  if (summary) return WriteEndLine(w, summary->total, summary->success, summary->failed, &summary->failed_items);
  const auto n = static_cast<int64_t>(stream.count);
  return WriteEndLine(w, n, ok ? n : 0, ok ? 0 : n, nullptr);
}

}  // namespace output
