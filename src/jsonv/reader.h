#pragma once
// The fast path of Parse (json.h); see reader.cpp.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "jsonv/json.h"
#include "jsonv/value.h"
#include "platform/keyed_hash.h"

namespace jsonv::detail {

struct ReadLimits {
  bool objects_as_records = false;
  int max_depth = 0;
  size_t max_values = 0;
  ListSink* sink = nullptr;  // see json.h
};

enum class ReadStatus {
  Ok,
  NotTaken,       // left to the library reader
  TooManyValues,  // more values than the limit: refused outright
};

struct ReadResult {
  ReadStatus status = ReadStatus::NotTaken;
  Value value;
};

ReadResult Read(std::string_view text, const ReadLimits& limits);

// The library reader alone, which takes what Read leaves (parse.cpp).
tl::expected<Value, std::string> LibraryRead(std::string_view text, const ReadLimits& limits);

// The members from `start` on, as read, made into the members of one object:
// each name stays at the place where it first stood, with the value of its
// last member; the later members of that name go. Whether any name stood
// twice. Linear in the number of members; `slots` is scratch room that the
// caller keeps between calls (repeated_names.cpp).
bool MergeRepeatedNames(std::vector<ObjectMember>& members, size_t start, std::vector<uint32_t>& slots);

// The hash by which MergeRepeatedNames finds names among many members: keyed
// at random per process, so that names chosen to share the slots of its table
// of positions (which an unkeyed hash lets anyone find offline) cannot pile
// up into one long run and make the merge quadratic.
inline size_t NameHash(std::string_view name) { return static_cast<size_t>(platform::KeyedHash(name)); }

// A copy of a text for the library reader, which refuses what Read reads in
// its own way: every ill-formed UTF-8 byte inside a string replaced by U+FFFD
// and every lone surrogate escape by \ufffd, as Read reads them, and every
// number beyond the largest double by a zero of the same length (0e000...),
// whose infinity LibraryRead puts back (mend.cpp).
struct Mended {
  std::string text;
  // The numbers so replaced: each its place among the numbers of the text
  // (the first is 0) and its text as written.
  std::vector<std::pair<size_t, std::string>> beyond;
};
// None when there is nothing to mend.
std::optional<Mended> Mend(std::string_view text);

}  // namespace jsonv::detail
