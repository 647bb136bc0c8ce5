#include <cmath>
#include <ostream>

#include "jsonv/json.h"
#include "output/emit.h"
#include "text/untrusted.h"

namespace output {
namespace {

constexpr const char* kWriteFailed = "write failed";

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
  if (auto why = UnsupportedJSONValue(v)) return tl::unexpected(Plain("ndjson: marshal summary: " + *why));
  if (!WriteAll(w, jsonv::Write(v) + "\n")) {
    return tl::unexpected(Plain(std::string("ndjson: write summary line: ") + kWriteFailed));
  }
  return {};
}

}  // namespace

std::optional<std::string> UnsupportedJSONValue(const jsonv::Value& v) {
  switch (v.kind()) {
    case jsonv::Kind::Double: {
      double d = v.as_double();
      if (std::isnan(d)) return "json: unsupported value: NaN";
      if (!std::isinf(d)) return std::nullopt;
      // A number beyond the largest double in a decoded text: named as it
      // was written.
      if (!v.literal().empty()) return "json: unsupported value: " + text::CapQuoted(v.literal());
      return d > 0 ? "json: unsupported value: +Inf" : "json: unsupported value: -Inf";
    }
    case jsonv::Kind::Array:
      for (const auto& item : v.as_array()) {
        if (auto why = UnsupportedJSONValue(item)) return why;
      }
      return std::nullopt;
    case jsonv::Kind::Object:
      for (const auto& m : v.as_object().members()) {
        if (auto why = UnsupportedJSONValue(m.second)) return why;
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

tl::expected<std::string, std::string> RenderEnvelopeJSON(Envelope env) {
  auto doc = jsonv::Object::Map();
  doc.set("version", env.GetVersion());
  doc.set("request_id", env.GetRequestID());
  doc.set("exit_code", env.GetExitCode());
  doc.set("message", env.GetMessage());
  doc.set("data", env.data ? std::move(*env.data) : jsonv::Value());
  doc.set("metadata", env.GetMetadata().ToJSON());
  doc.set("error", ErrorJSON(env.GetError()));
  jsonv::Value v(std::move(doc));
  if (auto why = UnsupportedJSONValue(v)) return tl::unexpected(*why);
  return jsonv::Write(v, {.indent = true});
}

EmitResult RenderJSON(std::ostream& w, Envelope env) {
  auto doc = RenderEnvelopeJSON(std::move(env));
  if (!doc) return tl::unexpected(Plain("render json: " + doc.error()));
  if (!WriteAll(w, *doc)) return tl::unexpected(Plain(std::string("write json: ") + kWriteFailed));
  if (!WriteAll(w, "\n")) return tl::unexpected(Plain(kWriteFailed));
  return {};
}

EmitResult RenderNDJSON(std::ostream& w, const Envelope& env) {
  if (const auto& data = env.GetData()) {
    if (auto why = UnsupportedJSONValue(*data)) return tl::unexpected(Plain("ndjson: marshal data: " + *why));
    if (!WriteAll(w, jsonv::Write(*data) + "\n")) {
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
    auto line = jsonv::Object::Map();
    line.set("data", rec.data);
    line.set("error", ErrorJSON(error));
    line.set("exit_code", exit_code);
    line.set("message", message);
    line.set("metadata", Metadata{}.ToJSON());
    line.set("request_id", env.GetRequestID());
    line.set("version", env.GetVersion());
    jsonv::Value v(std::move(line));
    if (auto why = UnsupportedJSONValue(v)) return tl::unexpected(Plain("ndjson: marshal record line: " + *why));
    if (!WriteAll(w, jsonv::Write(v) + "\n")) {
      return tl::unexpected(Plain(std::string("ndjson: write record line: ") + kWriteFailed));
    }
  }
  if (summary) return WriteEndLine(w, summary->total, summary->success, summary->failed, &summary->failed_items);
  return WriteEndLine(w, static_cast<int64_t>(records.lines.size()), success, failed, nullptr);
}

}  // namespace output
