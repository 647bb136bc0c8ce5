#pragma once
// Reading and writing JSON text.
//
// The writer is our own: the text must match the platform's conventions byte
// for byte (map keys sorted, "<", ">" and "&" escaped, floating numbers in the
// shortest form that reads back, exponent form only below 1e-6 or from 1e21).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "jsonv/value.h"

namespace jsonv {

// Deepest nesting accepted when decoding; deeper input is an error.
// Real answers nest a few levels; the cap keeps every recursive walk of a
// value (copy, write, text form) far from the end of the stack.
inline constexpr int kMaxDepth = 1000;

// Most values (every scalar, list and object counts) one decoding builds.
// Real answers hold well under a million; the cap keeps a small answer that
// unpacks into tens of millions of tiny values (64 MiB of "{}," say) from
// taking gigabytes once decoded.
inline constexpr size_t kMaxValues = size_t{1} << 22;

// Hands the elements of one list to a function as each is read, so that a
// long list of records never stands in memory as decoded values all at once.
// The list is the one reached from the top object through the members named
// in `path` (names compared exactly). After Parse, `lists` tells what
// happened: 1 when every element of that one list went to the sink (the list
// itself is then left empty in the result); 0 when none did and the whole
// text is in the result as usual (the path not there or there twice, text
// the fast reader leaves to the library reader, or a sink that gave up).
// `restart` is called before the sink gets anything of a new reading; what it
// got is void unless `lists` comes out 1.
struct ListSink {
  std::vector<std::string> path;
  // Each element, whole.
  std::function<void(Value&&)> each;
  // Optional: an element that is an object, member by member instead: `open`
  // before its first member (false: have it whole through `each`), `member`
  // with each name and value as read, `close` after the last.
  std::function<bool()> open;
  std::function<void(std::string_view, Value&&)> member;
  // Optional, beside `member`: a member whose value is a string comes here
  // instead, as its decoded text (no Value is built for it). Both views last
  // for the call only.
  std::function<void(std::string_view, std::string_view)> member_text;
  std::function<void()> close;
  std::function<void()> restart;
  int lists = 0;
  // Set by the sink's own functions: the text is read again without it.
  bool give_up = false;
};

struct ParseOptions {
  // Objects decoded from text are maps (keys written sorted). Records keep
  // the order of the text instead.
  bool objects_as_records = false;
  size_t max_values = kMaxValues;
  ListSink* sink = nullptr;
  // With a sink: the most values each element of its list may hold, which
  // then count apart from max_values, so that a long list read as it goes
  // is bounded by its elements rather than by the whole text (more fail the
  // text as "too many values: more than <n> in one record"). 0: they count
  // with the rest. A text read again whole, without the sink, is bounded by
  // max_values alone.
  size_t max_element_values = 0;
  // A number beyond the largest double fails the text, as the library
  // reader words it ("number overflow parsing ..."), instead of reading as
  // an infinity: for input read whole into floating numbers, where no member
  // goes unread.
  bool refuse_beyond_double = false;
};

// Decodes one JSON value. Fails on a UTF-8 byte-order mark, trailing text,
// nesting deeper than kMaxDepth, more values than max_values (or, with
// max_element_values, in an element that a sink takes) and every syntax
// error. Numbers become floating numbers that remember their literal text
// (integers their decimal text); one beyond the largest double (1e400) is the
// infinity of its sign, which fails only a reader of a field that takes it
// (or the whole text, with refuse_beyond_double).
// A repeated member name keeps the last value at the place of its first. In
// strings, names included, each byte that begins no well-formed UTF-8
// sequence reads as one U+FFFD, as the writer writes it, and so does each
// surrogate escape that is not a high one followed by the escape of a low one.
tl::expected<Value, std::string> Parse(std::string_view text, ParseOptions opts = {});

struct WriteOptions {
  // Two spaces per level and a space after ":" when true; compact otherwise.
  bool indent = false;
  // Escape "<", ">" and "&" as \u003c, \u003e, \u0026.
  bool escape_html = true;
  // A decoded number beyond the largest double is written as the text it
  // came as (which reads back the same), not as null.
  bool beyond_double_as_received = false;
  // The most bytes the text may come to: the writer stops a few bytes past
  // them (within an escape, a literal or a line's indent), wherever it
  // stands, and WriteTo returns false.
  size_t max_size = SIZE_MAX;
};

// Encodes a value. Non-finite floating numbers cannot be written: they come
// out as null (the program never builds them; in decoded input they stand
// for numbers beyond the largest double, see beyond_double_as_received).
std::string Write(const Value& v, WriteOptions opts = {});
// Appends the value's text to `out`; false when `out` passed
// opts.max_size (its text then cut short).
bool WriteTo(std::string& out, const Value& v, WriteOptions opts = {});

// A JSON string literal of the text, with the writer's escaping rules.
std::string Quote(std::string_view s, bool escape_html = true);
// Appends that literal to `out`; false once `out` passed `max_size` bytes
// (the literal then cut short a few bytes past them). Room is made only up
// to a few bytes past the bound, however long the text.
bool AppendQuoted(std::string& out, std::string_view s, size_t max_size = SIZE_MAX, bool escape_html = true);

namespace detail {
class ToChunks;
}

// The writer's text handed to a sink in chunks of at most kChunkSize bytes
// as it is made, a long text escaped as it goes: no text, however long, is
// held whole. Values that cannot be written (see Write) are for the caller
// to refuse before it writes any.
class ChunkWriter {
 public:
  static constexpr size_t kChunkSize = size_t{64} << 10;

  // `sink` gets each chunk; false from it stops the writer: what follows
  // is dropped and every call returns false.
  explicit ChunkWriter(std::function<bool(std::string_view)> sink);

  // The value's text as Write makes it (opts.max_size aside); indented, as
  // it stands at `depth` of a document: each of its line breaks followed by
  // two blanks a level.
  bool Write(const Value& v, const WriteOptions& opts, int depth = 0);
  // Text as it is.
  bool Append(std::string_view text);
  // A JSON string literal, as Quote makes it.
  bool Quoted(std::string_view s, bool escape_html = true);
  // Hands on what is held.
  bool Flush();

 private:
  friend class detail::ToChunks;
  void Pass();

  std::function<bool(std::string_view)> sink_;
  std::string chunk_;
  bool failed_ = false;
};

// The shortest text of a floating number as the writer puts it.
std::string FormatFloat(double d);

}  // namespace jsonv
