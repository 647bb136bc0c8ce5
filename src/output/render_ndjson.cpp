// The NDJSON lines of an envelope: its data line or its record lines, then
// the end line.
#include <ostream>

#include "codes/try.h"
#include "jsonv/json.h"
#include "output/emit.h"
#include "output/json_out.h"

namespace output {
namespace {

using namespace json_out;

// `v` as one compact line; false when the stream refused any of it.
bool WriteLine(jsonv::ChunkWriter& out, const jsonv::Value& v) {
  // Flushes after each line, so a finished line reaches the stream before the next one is built,
  // and a refused write shows up at the line it hit.
  return out.Write(v, kCompact) && out.Append("\n") && out.Flush();
}

// The end line: {"status":"end","summary":{"failed":F,"success":S,"total":T}}.
EmitResult WriteEndLine(jsonv::ChunkWriter& out, int64_t total, int64_t success, int64_t failed,
                        const jsonv::Array* failed_items) {
  auto summary = jsonv::Object::Map();
  summary.set("failed", failed);
  summary.set("success", success);
  summary.set("total", total);
  // A null pointer and an empty list both leave the key out.
  if (failed_items != nullptr && !failed_items->empty()) summary.set("failed_items", *failed_items);
  auto line = jsonv::Object::Map();
  line.set("status", "end");
  line.set("summary", std::move(summary));
  jsonv::Value v(std::move(line));
  // Checked before anything is written, so an unsupported value yields an error without half a
  // line in the output.
  if (auto why = Unwritable(v)) return tl::unexpected(Plain("ndjson: marshal summary: " + *why));
  if (!WriteLine(out, v)) return tl::unexpected(Plain(std::string("ndjson: write summary line: ") + kWriteFailed));
  return {};
}

// One line of the NDJSON record mode.
EmitResult WriteRecordLine(jsonv::ChunkWriter& out, const Envelope& env, const jsonv::Value& data,
                           const std::optional<ErrorInfo>& error, int64_t exit_code, const std::string& message) {
  auto line = jsonv::Object::Map();
  line.set("data", data);
  line.set("error", ErrorJSON(error));
  line.set("exit_code", exit_code);
  line.set("message", message);
  // A record carries default metadata, which comes down to duration_ms 0; the envelope's paging
  // figures and duration are not repeated on each line.
  line.set("metadata", Metadata{}.ToJSON());
  line.set("request_id", env.GetRequestID());
  line.set("version", env.GetVersion());
  jsonv::Value v(std::move(line));
  if (auto why = Unwritable(v)) return tl::unexpected(Plain("ndjson: marshal record line: " + *why));
  if (!WriteLine(out, v)) return tl::unexpected(Plain(std::string("ndjson: write record line: ") + kWriteFailed));
  return {};
}

// The plain NDJSON form: the data line, then the end line.
EmitResult WritePlainLines(jsonv::ChunkWriter& out, const Envelope& env) {
  // The payload is written bare, without the wrapper that record lines have. When it is absent
  // only the end line goes out.
  if (const auto& data = env.GetData()) {
    if (auto why = Unwritable(*data)) return tl::unexpected(Plain("ndjson: marshal data: " + *why));
    if (!WriteLine(out, *data)) return tl::unexpected(Plain(std::string("ndjson: write data line: ") + kWriteFailed));
  }
  // The whole result counts as one item judged by its exit code: exit code 3 gives total 1,
  // success 0, failed 1.
  bool ok = env.GetExitCode() == 0;
  return WriteEndLine(out, 1, ok ? 1 : 0, ok ? 0 : 1, nullptr);
}

}  // namespace

EmitResult RenderNDJSON(std::ostream& w, const Envelope& env) {
  jsonv::ChunkWriter out = To(w);
  return WritePlainLines(out, env);
}

EmitResult RenderNDJSONRecords(std::ostream& w, const Envelope& env, const Records& records,
                               const std::optional<SummaryCounts>& summary) {
  jsonv::ChunkWriter out = To(w);
  // A payload that is not a list has no records to count, so the caller's summary is not used on
  // this path.
  if (!records.is_list) return WritePlainLines(out, env);
  int64_t success = 0;
  int64_t failed = 0;
  for (const auto& rec : records.lines) {
    // A record's own values win and the envelope's fill the gaps. An explicit 0 is kept: with
    // envelope exit code 1 and no error, a record with exit code 0 counts as a success.
    int64_t exit_code = rec.exit_code.value_or(env.GetExitCode());
    const std::optional<ErrorInfo>& error = rec.error ? rec.error : env.GetError();
    const std::string& message = rec.message ? *rec.message : env.GetMessage();
    // Either sign is enough to fail a record, and each record raises exactly one counter, so
    // success and failed add up to the number of lines.
    if (exit_code != 0 || error) {
      ++failed;
    } else {
      ++success;
    }
    // A record that cannot be written ends the function here, so a cut-off list is not followed by
    // an end line.
    VORN_TRY(WriteRecordLine(out, env, rec.data, error, exit_code, message));
  }
  // Counts given by the caller replace the tallies made above, and only they can bring failed
  // items into the end line.
  if (summary) return WriteEndLine(out, summary->total, summary->success, summary->failed, &summary->failed_items);
  return WriteEndLine(out, static_cast<int64_t>(records.lines.size()), success, failed, nullptr);
}

EmitResult RenderNDJSONStream(std::ostream& w, const Envelope& env, const ValueStream& stream,
                              const std::optional<SummaryCounts>& summary) {
  jsonv::ChunkWriter out = To(w);
  // Stream elements have no status of their own, so one verdict from the envelope holds for the
  // whole list.
  const bool ok = env.GetExitCode() == 0 && !env.GetError();
  for (size_t i = 0; i < stream.count; ++i) {
    // Elements are requested one at a time in index order, and each is written and flushed before
    // the next is asked for.
    VORN_TRY(WriteRecordLine(out, env, stream.element(i), env.GetError(), env.GetExitCode(), env.GetMessage()));
  }
  if (summary) return WriteEndLine(out, summary->total, summary->success, summary->failed, &summary->failed_items);
  const auto n = static_cast<int64_t>(stream.count);
  // Five elements give success 5 and failed 0 when the envelope is ok, otherwise success 0 and
  // failed 5.
  return WriteEndLine(out, n, ok ? n : 0, ok ? 0 : n, nullptr);
}

}  // namespace output
