#pragma once
// One page of a list answer: the raw records and the count of the whole
// list, read from the answer body of the listing services, and the request
// that asks for it.
#include <cstdint>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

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

}  // namespace project
