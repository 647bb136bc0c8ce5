#pragma once
// The fast path of Parse (json.h); see reader.cpp.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "jsonv/json.h"
#include "jsonv/value.h"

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

// The text with every ill-formed UTF-8 byte inside a string replaced by
// U+FFFD and every lone surrogate escape by \ufffd, as Read reads them; none
// when there is nothing to mend (mend.cpp).
std::optional<std::string> MendStrings(std::string_view text);

}  // namespace jsonv::detail
