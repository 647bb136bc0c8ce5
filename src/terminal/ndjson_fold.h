#pragma once
// The output of a command run in the container: the exec daemon streams it as
// NDJSON events (one JSON object a line) and the client folds them into one
// text, standard output and standard error alike.
//
// Each event's text is trimmed and ended by one newline, so chunks of output
// lose their surrounding white space and stand on lines of their own; a line
// that is no JSON object is kept as text (trimmed). The raw bytes of a file
// travel by download instead, untouched.
#include <cstddef>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "jsonv/value.h"

namespace terminal {

// The longest line of the event stream, its "\n" included.
inline constexpr size_t kMaxNDJSONLineBytes = size_t{4} << 20;
// The most output a run assembles: a command that writes without end (or an
// answer that inflates without end) stops there.
inline constexpr size_t kMaxRunOutputBytes = size_t{64} << 20;

// Folds one line (without its "\n") into `out`:
//  - blank after trimming: nothing;
//  - not a JSON object (not JSON, an array, a text, a number, a boolean): the
//    trimmed line and "\n"; JSON null counts as an object without fields;
//  - type "text", "output", "stdout", "stderr": `text`, else `data`, as
//    trimmed text; type "error": FormatNDJSONError; any other type or none:
//    nothing. A text that is not empty is appended with a "\n".
void AppendNDJSONLine(std::string& out, std::string_view raw_line);

// The text of an error event: `text`, else `message` (trimmed, any JSON value
// as text); else, when `error` is an object, "ename: evalue" or the one of the
// two that is not blank; else "".
std::string FormatNDJSONError(const jsonv::Object& event);

// Cuts a stream into lines as its pieces arrive and folds each one: a line
// ends at "\n" (a "\r" before it is dropped), and a last line without one
// counts once the stream has ended.
class NDJSONFold {
 public:
  // A piece of the stream. Errors (and nothing more is taken): "line longer
  // than 4 MiB" once a line outgrows kMaxNDJSONLineBytes; "output larger
  // than 64 MiB" when a line's text would take the output past
  // kMaxRunOutputBytes (the output keeps the lines before it).
  tl::expected<void, std::string> Feed(std::string_view piece);
  // The stream has ended: folds the last line. Error: as Feed.
  tl::expected<void, std::string> Finish();
  // What was folded so far.
  const std::string& output() const { return out_; }
  std::string TakeOutput() { return std::move(out_); }

 private:
  // Folds one line; false when its text does not fit.
  bool Fold(std::string_view line);

  std::string out_;
  std::string line_;  // the line under way
  std::string failure_;  // why nothing more is taken; "" while all is well
};

}  // namespace terminal
