#include "data/page_reader.h"

#include <type_traits>
#include <utility>

#include "codes/try.h"
#include "data/flex.h"
#include "jsonv/members.h"
#include "text/untrusted.h"

namespace data {
namespace {

// The answer's total: a whole number within 64 bits (null: 0).
tl::expected<int64_t, std::string> ReadTotal(const jsonv::Object& o) {
  const jsonv::Value* total = o.find("total");
  if (!total) total = o.find_ci("total");
  if (!total || total->is_null()) return 0;
  if (total->is_int()) return total->as_int();
  if (!total->is_double()) return tl::unexpected(std::string("cannot unmarshal a non-number into field total of type int64"));
  // An integer field: a fraction or a value past 64 bits is refused.
  const std::string& lit = total->literal();
  FlexInt fi;
  if (lit.empty() || lit.find_first_of(".eE") != std::string::npos) {
    return tl::unexpected("cannot unmarshal number " + text::CapQuoted(RawJSONText(*total)) +
                          " into field total of type int64");
  }
  if (auto ok = fi.UnmarshalJSON(lit); !ok) {
    return tl::unexpected("cannot unmarshal number " + text::CapQuoted(lit) + " into field total of type int64");
  }
  return fi.value;
}

// DecodeMetaPage; from a `data` the caller hands over (not const), each
// record is emptied once handed on, so that the rows made of the records
// take the room of the decoded answer.
template <typename Data>
tl::expected<int64_t, std::string> Decode(Data& data, RecordDecoder& d,
                                          const std::function<void(MetaQueryRecord&&)>& each) {
  if (data.is_null()) return 0;
  if (!data.is_object()) return tl::unexpected(std::string("cannot unmarshal the answer's data: not an object"));
  auto& o = data.as_object();
  auto* recs = o.find("records");
  if (!recs) recs = o.find_ci("records");
  if (recs && !recs->is_null()) {
    if (!recs->is_array()) return tl::unexpected(std::string("cannot unmarshal records: not an array"));
    VORN_TRY(jsonv::CheckPageRecords(recs->as_array().size()));
    for (auto& r : recs->as_array()) {
      VORN_TRY(d.Whole(r));
      each(d.Finish());
      if constexpr (!std::is_const_v<Data>) r = jsonv::Value();
    }
  }
  return ReadTotal(o);
}

}  // namespace

tl::expected<int64_t, std::string> DecodeMetaPage(const jsonv::Value& data, RecordDecoder& d,
                                                  const std::function<void(MetaQueryRecord&&)>& each) {
  return Decode(data, d, each);
}

MetaPageReader::MetaPageReader(const RecordSink& into) : into_(into) {
  sink_.path = {"data", "records"};
  decoder_.Keep(into.fields);
  // Past the bound or a record that failed, the elements are still read
  // (and counted) but no longer decoded.
  sink_.open = [this] {
    if (!Arrive()) {
      declined_ = true;
      return false;
    }
    decoder_.Begin();
    failed_ = false;
    return true;
  };
  sink_.each = [this](jsonv::Value&& v) {
    if (declined_) {
      declined_ = false;
      return;
    }
    if (!Arrive()) return;
    // Null or another kind than an object.
    if (auto ok = decoder_.Whole(v); !ok) {
      error_ = ok.error();
      return;
    }
    into_.each(decoder_.Finish());
  };
  sink_.member = [this](std::string_view key, jsonv::Value&& v) { Step(decoder_.Member(key, std::move(v))); };
  sink_.member_text = [this](std::string_view key, std::string_view text) { Step(decoder_.Text(key, text)); };
  sink_.close = [this] {
    if (sink_.give_up) return;
    if (failed_) {
      error_ = decoder_.error();
    } else {
      into_.each(decoder_.Finish());
    }
  };
  sink_.restart = [this] {
    count_ = 0;
    declined_ = false;
    error_.reset();
    into_.restart();
  };
}

bool MetaPageReader::Arrive() { return ++count_ <= jsonv::kMaxPageRecords && !error_; }

void MetaPageReader::Step(RecordDecoder::Step s) {
  switch (s) {
    case RecordDecoder::Step::Ok: break;
    case RecordDecoder::Step::Failed: failed_ = true; break;
    // A decoded object keeps the last of two equal names: the answer is
    // read again whole, and decoded below.
    case RecordDecoder::Step::Repeated: sink_.give_up = true; break;
  }
}

client::Option MetaPageReader::Option() { return client::WithListSink(&sink_); }

tl::expected<int64_t, std::string> MetaPageReader::Finish(client::Response& resp) {
  const std::function<void(MetaQueryRecord&&)> none = [](MetaQueryRecord&&) {};
  if (sink_.lists == 1) {
    // Every record went by while reading; the list is left empty in `data`.
    VORN_TRY(jsonv::CheckPageRecords(count_));
    if (error_) return tl::unexpected(*error_);
    return resp.Data ? Decode(std::as_const(*resp.Data), decoder_, none) : 0;
  }
  into_.restart();
  if (!resp.Data) return 0;
  RecordDecoder whole(false);
  whole.Keep(into_.fields);
  return Decode(*resp.Data, whole, into_.each);
}

}  // namespace data
