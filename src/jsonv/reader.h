#pragma once
// The fast path of Parse (json.h); see reader.cpp.
#include <cstddef>
#include <string>
#include <string_view>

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

}  // namespace jsonv::detail
