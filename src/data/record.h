#pragma once
// The platform's record of one remote file or directory, as the metadata
// query returns it (also the JSON payload of `data info`).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// Decodes records member by member, as a reader hands the members over;
// FromJSON above is this over a decoded object. One decoder serves a whole
// list of records and learns the order their members come in.
class RecordDecoder {
 public:
  enum class Step { Ok, Failed, Repeated };

  // With `refuse_repeats`, a member whose field an earlier member of the same
  // record already set is not decoded but answered Repeated: a decoded object
  // would have kept only the last of two equal names, so the caller has to
  // decode that record whole.
  explicit RecordDecoder(bool refuse_repeats);

  // Keeps only these text fields of each record (empty: all of them); the
  // other text fields are still checked but left empty. Keeping `Name` keeps
  // the fields it is filled from.
  void Keep(const std::vector<std::string MetaQueryRecord::*>& fields);

  void Begin();
  // One member; a text value taken by && is moved into the record. After a
  // Failed step the record's remaining members are only checked for repeats.
  Step Member(std::string_view key, const jsonv::Value& v) { return Decode(key, v, nullptr); }
  Step Member(std::string_view key, jsonv::Value&& v) { return Decode(key, v, &v); }
  // One member whose value is a JSON string, given as its decoded text:
  // the same step as Member with that string.
  Step Text(std::string_view key, std::string_view text);
  // A whole decoded record from Begin on (null: an empty one): what FromJSON
  // reports for it, the record then to be had from Finish.
  tl::expected<void, std::string> Whole(const jsonv::Value& v);
  // The reason of the last Failed step.
  const std::string& error() const { return error_; }
  // The record, `name` filled in when it came out empty. It stays the
  // decoder's: the next Begin starts it anew.
  MetaQueryRecord&& Finish();

 private:
  static constexpr size_t kNoField = ~size_t{0};

  Step Decode(std::string_view key, const jsonv::Value& v, jsonv::Value* owned);
  // The field of the next member, or kNoField with `step` the answer for a
  // member that is not decoded.
  size_t Locate(std::string_view key, Step& step);
  // The field of a member name at position `at` of a record, looked up and
  // remembered for that position; kNoField for an unknown name.
  [[gnu::noinline]] size_t Learn(size_t at, std::string_view key);
  Step Failed(std::string why);
  // Text as a string value, for the fields that are not plain text.
  [[gnu::noinline]] Step TextAsValue(size_t i, std::string_view text);

  MetaQueryRecord rec_;
  std::string error_;
  std::vector<unsigned char> guess_;  // field index + 1 by member position; 0 unknown
  std::vector<uint32_t> seen_;     // by field index: the record it was last seen in
  std::vector<unsigned char> keep_;  // by field index
  uint32_t record_ = 0;              // the record being decoded, counted from 1
  size_t pos_ = 0;
  bool refuse_repeats_;
  bool failed_ = false;
};

// The last element of a path whose separators are "/" or "\", trailing
// separators ignored; a value of separators only gives "\".
std::string LastPathElement(std::string_view p);

}  // namespace data
