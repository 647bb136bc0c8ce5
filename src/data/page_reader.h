#pragma once
// The records of a metadata answer, handed one by one to the caller whichever
// way the answer is decoded: while the reader reads it, or from the decoded
// answer when it had to be read whole (a repeated member name, a number only
// the library reader takes). A page never stands in memory as decoded
// records all at once, and a page of more records than
// jsonv::kMaxPageRecords is refused.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "client/client.h"
#include "data/record.h"
#include "jsonv/json.h"

namespace data {

// Takes the records of a page one by one as they are decoded.
// `restart` drops what `each` was given so far (the answer is read again).
struct RecordSink {
  std::function<void(MetaQueryRecord&&)> each;
  std::function<void()> restart;
  // The text fields `each` reads (empty: all); the others may come empty.
  std::vector<std::string MetaQueryRecord::*> fields = {};
};

// The page of a decoded `data` (null: no records and a total of 0): each
// record to `each` in order through `d`, the total returned; an error is the
// decoder's text. The records' count is checked before any is decoded.
tl::expected<int64_t, std::string> DecodeMetaPage(const jsonv::Value& data, RecordDecoder& d,
                                                  const std::function<void(MetaQueryRecord&&)>& each);

// One reading of one answer: Option() goes with the call, Finish() after it.
class MetaPageReader {
 public:
  explicit MetaPageReader(const RecordSink& into);
  MetaPageReader(const MetaPageReader&) = delete;
  MetaPageReader& operator=(const MetaPageReader&) = delete;

  // The request option that hands the records over while the answer is read.
  client::Option Option();
  // The answer's total, once the records not handed over while reading have
  // been handed over from the decoded answer (each freed once handed over);
  // the decoder's text when the page does not decode.
  tl::expected<int64_t, std::string> Finish(client::Response& resp);

 private:
  // Counts an element of the list: whether it is still to be decoded.
  bool Arrive();
  void Step(RecordDecoder::Step s);

  const RecordSink& into_;
  jsonv::ListSink sink_;
  RecordDecoder decoder_{true};
  size_t count_ = 0;
  bool declined_ = false;  // the element that just arrived is read whole
  bool failed_ = false;    // the record being read failed
  std::optional<std::string> error_;
};

}  // namespace data
