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
  // A piece of the stream. Error (and nothing more is taken): "line longer
  // than 4 MiB" once a line outgrows kMaxNDJSONLineBytes.
  tl::expected<void, std::string> Feed(std::string_view piece);
  // The stream has ended: folds the last line.
  void Finish();
  // What was folded so far.
  const std::string& output() const { return out_; }

 private:
  std::string out_;
  std::string line_;  // the line under way
  bool failed_ = false;
};

}  // namespace terminal
