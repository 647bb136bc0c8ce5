#pragma once
// The platform's record of one remote file or directory, as the metadata
// query returns it (also the JSON payload of `data info`).
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "data/flex.h"
#include "data/record_fields.inc"
#include "jsonv/value.h"

namespace data {

#define VORN_RECORD_TYPE_S std::string
#define VORN_RECORD_TYPE_I FlexInt
#define VORN_RECORD_TYPE_F FlexString
#define VORN_RECORD_MEMBER(member, key, type, written) VORN_RECORD_TYPE_##type member{};

struct MetaQueryRecord {
  VORN_META_RECORD_FIELDS(VORN_RECORD_MEMBER)

  // Decodes the raw JSON text of one record (see FromJSON).
  tl::expected<void, std::string> UnmarshalJSON(std::string_view raw);
  // The record as a JSON record: fields in wire order, the first thirteen
  // always, the others only when not empty.
  jsonv::Value ToJSON() const;
  bool operator==(const MetaQueryRecord&) const = default;
};

#undef VORN_RECORD_MEMBER

// Decodes one record from a parsed value. Member names match exactly, else
// without regard to ASCII case; unknown members are ignored; null leaves a
// field empty; dataType/fileSize decode as FlexInt and sequence as
// FlexString; any other field must be a string. When `name` comes out empty
// it is filled from menuName, then searchName, then the last element of
// menuPath. On error `out` is left as it was.
tl::expected<void, std::string> FromJSON(const jsonv::Value& v, MetaQueryRecord& out);

// The last element of a path whose separators are "/" or "\", trailing
// separators ignored; a value of separators only gives "\".
std::string LastPathElement(std::string_view p);

}  // namespace data
