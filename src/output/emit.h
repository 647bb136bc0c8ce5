#pragma once
// The emitter every command ends with: wraps the payload in the result
// envelope and writes it as a table, one indented JSON document or NDJSON
// lines.
//
//   return output::Emit(payload, {output::WithOutput(output::Format::Json),
//                                 output::WithTable(RenderMyTable),
//                                 output::WithPagination(page, size, total)});
//
// Options are applied in the order given; a later option of the same kind
// wins. The emitter never writes to standard error and never decides the
// process exit code: the envelope's exit_code is only the number passed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "jsonv/value.h"
#include "output/envelope.h"
#include "output/format.h"

namespace output {

// What Emit and the renderers fail with (write or encoding failures, or the
// table function's own error, handed back unchanged).
using EmitResult = tl::expected<void, codes::Error>;

// A command's table renderer: writes the payload (as passed to Emit; null
// when there is none) to the stream.
using TableFunc = std::function<EmitResult(std::ostream& w, const jsonv::Value& payload)>;

// One line of the NDJSON record mode built by the program itself, with its
// own error object, exit code and message where set (else the envelope's).
// Data that came from the server or from files is passed as plain values:
// keys such as "_error" or "_exit_code" in it are ordinary data.
struct RecordLine {
  jsonv::Value data;
  std::optional<ErrorInfo> error;
  std::optional<int64_t> exit_code;
  std::optional<std::string> message;
};

// Replaces the counts of the NDJSON end line in record mode.
struct SummaryCounts {
  int64_t total = 0;
  int64_t success = 0;
  int64_t failed = 0;
  jsonv::Array failed_items;  // objects; written as "failed_items" when not empty
};

// The records of the NDJSON record mode: a list (of plain values or of
// program-built lines), or some other value, which makes the emitter fall
// back to the plain NDJSON form.
struct Records {
  bool is_list = false;
  std::vector<RecordLine> lines;
};

// A list too long to hold as values: `count` elements, each made by
// `element` only when it is written. Its elements must be writable as JSON
// (no NaN or infinity other than a decoded number beyond the largest
// double): a document is written as its list goes.
struct ValueStream {
  size_t count = 0;
  std::function<jsonv::Value(size_t i)> element;
};

// The emitter's settings; options change them.
struct EmitSettings {
  std::ostream* writer = nullptr;  // standard output when not set
  Format format = Format::Table;
  std::string lang;
  int64_t exit_code = 0;
  std::optional<codes::CliError> err;
  std::optional<ErrorInfo> error_info;
  std::string message;
  TableFunc table_fn;
  int64_t page = 0;
  int64_t page_size = 0;
  int64_t total = 0;
  std::shared_ptr<const Records> records;  // shared with the option that set it
  std::optional<SummaryCounts> summary;
  std::string stream_key;
  std::shared_ptr<const ValueStream> stream;  // shared with the option that set it
};

using Option = std::function<void(EmitSettings&)>;

Option WithOutput(Format format);  // Other is written as JSON
Option WithLang(std::string lang);      // only "zh" selects Chinese
Option WithExitCode(int64_t code);
Option WithError(codes::CliError err);
// The envelope's error object built beforehand (BuildErrorInfo), for a caller
// that moves the error's details into the payload instead of copying them;
// the message is then WithMessage's.
Option WithErrorInfo(ErrorInfo info);
Option WithMessage(std::string msg);    // an empty text counts as not given
Option WithTable(TableFunc fn);
// A table renderer that writes one line, `line` cleaned for the terminal.
TableFunc LineTable(std::string line);
// The generic key/value table of an object payload with no value cut short:
// for a payload holding a text the user copies whole (a printed command).
TableFunc UncutKVTable();
Option WithPagination(int64_t page, int64_t pageSize, int64_t total);
// A list value: one envelope line per element, the element as its data.
// Any other value: the plain NDJSON form.
Option WithRecords(jsonv::Value records);
// Lines built by the program, each able to set its error, exit code and message.
Option WithRecords(std::vector<RecordLine> lines);
// The list of an object payload's member `key`, where the payload holds an
// empty list, made while it is written: the JSON document writes the
// stream's elements in place of the empty list, and the NDJSON record mode
// writes one line for each element as WithRecords does (in place of any
// records given). The table format leaves it to the table function.
Option WithStreamedList(std::string key, ValueStream stream);
Option WithSummary(int64_t total, int64_t success, int64_t failed);  // drops earlier failed items
Option WithSummaryFailedItems(jsonv::Array items);  // makes a zero summary when none
// The stream written to instead of standard output.
Option WithWriter(std::ostream& w);

// A result ready to be shown, built by library code: the payload and the
// options that say how (exit code, message, table renderer, pagination,
// records). The command writes it in its own format on its own stream.
struct Outcome {
  jsonv::Value payload;
  std::vector<Option> options;
};

// Builds the envelope around `payload` and writes it in the chosen format.
// A payload handed over as an rvalue is moved along, never copied.
EmitResult Emit(jsonv::Value payload, const std::vector<Option>& opts = {});
// The same for a result without any payload (a CLI error without details):
// no NDJSON data line; the table format shows the message.
EmitResult EmitNoPayload(const std::vector<Option>& opts = {});

// The renderers behind Emit.
EmitResult RenderJSON(std::ostream& w, Envelope env);
EmitResult RenderNDJSON(std::ostream& w, const Envelope& env);
EmitResult RenderNDJSONRecords(std::ostream& w, const Envelope& env, const Records& records,
                               const std::optional<SummaryCounts>& summary);
// The JSON document with the list `stream` as the payload's member `key`,
// and the NDJSON record lines of its elements: written in pieces as the
// list goes, never whole in memory.
EmitResult RenderJSONStream(std::ostream& w, Envelope env, std::string_view key, const ValueStream& stream);
EmitResult RenderNDJSONStream(std::ostream& w, const Envelope& env, const ValueStream& stream,
                              const std::optional<SummaryCounts>& summary);
// The table format: the error table when the envelope has an error, else
// the command's renderer, else the generic tables; then the page line.
EmitResult RenderTable(std::ostream& w, const Envelope& env, const TableFunc& table_fn);

// The reason a value cannot be written as JSON (a non-finite number), if any.
// A decoded number beyond the largest double keeps the text it came as: the
// envelopes write that text (AsReceived); elsewhere it is refused, named so.
enum class BeyondDouble { Refused, AsReceived };
std::optional<std::string> UnsupportedJSONValue(const jsonv::Value& v, BeyondDouble beyond = BeyondDouble::Refused);

}  // namespace output
