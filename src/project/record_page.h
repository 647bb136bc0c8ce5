#pragma once
// One page of a list answer: the raw records and the count of the whole
// list, read from the answer body of the listing services, whole or record
// by record as it is read, and the request that asks for it.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "client/list_reader.h"
#include "client/text.h"
#include "jsonv/value.h"

namespace client {
struct Response;
}  // namespace client

namespace project {

// The records (objects; null items stay null) and the count the service
// reports for the whole list.
struct RecordPage {
  jsonv::Array records;
  int64_t total = 0;
};

// The path and query of one list request.
struct ListRequest {
  std::string path;
  client::Query query;
};

// Where a page sits in the answer body and what its members are called.
struct PageShape {
  bool in_data = false;  // under the body's `data` object, else the body itself
  std::string_view records_key;
  std::string_view count_key;
};

// A list's page shape and the words that failures to decode its pages
// begin with.
struct ListShape {
  PageShape shape;
  std::string_view prefix;
};

// The page of a decoded body; member names match exactly, else without
// regard to ASCII case. A null body, `data` or member gives no records and a
// count of 0. A count that is no whole number, a list member that is no list
// or a list item that is neither an object nor null fails, and so does a
// list of more than jsonv::kMaxPageRecords. The records are moved out of
// `body`, not copied.
tl::expected<RecordPage, std::string> DecodeRecordPage(jsonv::Value& body, const PageShape& shape);

// The same from an answer's whole body (the records leave it); an empty body
// is an empty page. Failures are "<prefix>: <reason>".
tl::expected<RecordPage, std::string> ExtractRecordPage(client::Response& resp, const PageShape& shape,
                                                        std::string_view prefix);

// The same page handed over record by record (an object or null) while the
// answer is read, so that its records never stand decoded all at once; an
// answer that must be decoded whole (client::ListReader) hands them over
// from there, the names of `shape` then matched as DecodeRecordPage matches
// them. The same failures as DecodeRecordPage, and the first failure of
// `take`.
class RecordPageReader {
 public:
  RecordPageReader(const PageShape& shape, client::ListReader::Each take, std::function<void()> restart);

  // The request option that hands the records over while the answer is read.
  client::Option Take() { return list_.Take(); }
  // After a call that succeeded: the records not handed over while reading
  // are handed over; the count of the whole list.
  tl::expected<int64_t, std::string> Finish(client::Response& resp);

 private:
  PageShape shape_;
  client::ListReader list_;
  jsonv::Array whole_;  // the records of an answer decoded whole
  bool read_whole_ = false;
  int64_t total_ = 0;
};

}  // namespace project
