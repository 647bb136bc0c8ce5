/*
 * Gathers the options into one EmitSettings, builds a single envelope from it and hands that to
 * the one renderer the format and the settings select. The With functions only capture their
 * arguments; nothing takes effect until EmitAny runs the closures in order. Emit and EmitNoPayload
 * differ only in whether the envelope's data is set.
 */
#include "output/emit.h"

#include <iostream>

namespace output {
namespace {

EmitResult EmitAny(std::optional<jsonv::Value> payload, const std::vector<Option>& opts) {
  EmitSettings s;
  for (const auto& opt : opts) {
    // An empty std::function would throw when called, so it is passed over.
    if (opt) opt(s);
  }
  std::string lang = s.lang.empty() ? "en" : s.lang;

  Envelope env;
  // An explicit message beats the error's own text. With only a prebuilt error object and no
  // message, the envelope's message is left as it was, so that a failure is not labelled
  // "success".
  if (!s.message.empty()) {
    env.message = s.message;
  } else if (s.err) {
    // Any language but "zh" takes the English message, while BuildErrorInfo below receives the
    // language as given.
    env.message = s.err->Msg(lang == "zh" ? "zh" : "en");
  } else if (!s.error_info) {
    env.message = "success";
  }
  env.request_id = NewRequestID();
  env.exit_code = s.exit_code;
  env.data = std::move(payload);
  env.metadata = Metadata{s.page, s.page_size, s.total, ElapsedMs()};
  // When both kinds of error are set, the CliError wins and the prebuilt object is dropped.
  if (s.err) {
    env.error = BuildErrorInfo(*s.err, lang);
  } else {
    env.error = std::move(s.error_info);
  }

  std::ostream& w = s.writer != nullptr ? *s.writer : std::cout;
  switch (s.format) {
    case Format::Table: return RenderTable(w, env, s.table_fn);
    case Format::Ndjson:
      // The stream is tested before the records, so it wins when both are given.
      if (s.stream) return RenderNDJSONStream(w, env, *s.stream, s.summary);
      if (s.records) return RenderNDJSONRecords(w, env, *s.records, s.summary);
      return RenderNDJSON(w, env);
    case Format::Json:
    case Format::Other: break;
  }
  if (s.stream) return RenderJSONStream(w, std::move(env), s.stream_key, *s.stream);
  return RenderJSON(w, std::move(env));
}

}  // namespace

Option WithOutput(Format format) {
  return [format](EmitSettings& s) { s.format = format; };
}
Option WithLang(std::string lang) {
  return [lang = std::move(lang)](EmitSettings& s) { s.lang = lang; };
}
Option WithExitCode(int64_t code) {
  return [code](EmitSettings& s) { s.exit_code = code; };
}
// The closure copies its captured value into the settings instead of moving it out, so the same
// option can be applied again.
Option WithError(codes::CliError err) {
  return [err = std::move(err)](EmitSettings& s) { s.err = err; };
}
Option WithErrorInfo(ErrorInfo info) {
  return [info = std::move(info)](EmitSettings& s) { s.error_info = info; };
}
Option WithMessage(std::string msg) {
  return [msg = std::move(msg)](EmitSettings& s) { s.message = msg; };
}
Option WithTable(TableFunc fn) {
  return [fn = std::move(fn)](EmitSettings& s) { s.table_fn = fn; };
}
Option WithPagination(int64_t page, int64_t pageSize, int64_t total) {
  return [=](EmitSettings& s) {
    s.page = page;
    s.page_size = pageSize;
    s.total = total;
  };
}
Option WithRecords(jsonv::Value records) {
  Records r;
  if (records.is_array()) {
    r.is_list = true;
    r.lines.reserve(records.as_array().size());
    // Error, exit code and message stay unset in each line, which leaves the envelope's to apply.
    for (auto& item : records.as_array()) r.lines.push_back(RecordLine{std::move(item), {}, {}, {}});
  }
  // Held through a shared pointer, so copying the option or the settings does not copy the lines.
  return [r = std::make_shared<const Records>(std::move(r))](EmitSettings& s) { s.records = r; };
}
Option WithRecords(std::vector<RecordLine> lines) {
  return [r = std::make_shared<const Records>(Records{true, std::move(lines)})](EmitSettings& s) { s.records = r; };
}
// The element function runs only while the list is written, so whatever it refers to must live
// until Emit returns.
Option WithStreamedList(std::string key, ValueStream stream) {
  return [key = std::move(key), stream = std::make_shared<const ValueStream>(std::move(stream))](EmitSettings& s) {
    s.stream_key = key;
    s.stream = stream;
  };
}
Option WithSummary(int64_t total, int64_t success, int64_t failed) {
  return [=](EmitSettings& s) { s.summary = SummaryCounts{total, success, failed, {}}; };
}
Option WithSummaryFailedItems(jsonv::Array items) {
  return [items = std::move(items)](EmitSettings& s) {
    // Counts set earlier are kept; a WithSummary applied after this one replaces the whole
    // summary, items included.
    if (!s.summary) s.summary = SummaryCounts{};
    s.summary->failed_items = items;
  };
}
Option WithWriter(std::ostream& w) {
  // Only a reference is captured: the stream must outlive each use of the option.
  return [&w](EmitSettings& s) { s.writer = &w; };
}

EmitResult Emit(jsonv::Value payload, const std::vector<Option>& opts) {
  // The optional is filled even for a JSON null, which keeps a null payload distinct from no
  // payload.
  return EmitAny(std::optional<jsonv::Value>(std::in_place, std::move(payload)), opts);
}
EmitResult EmitNoPayload(const std::vector<Option>& opts) { return EmitAny(std::nullopt, opts); }

}  // namespace output
