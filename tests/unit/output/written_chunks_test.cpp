// JSON and NDJSON go to the stream in writes of at most 64 KiB, a long text
// of the payload among them, and a write that fails is named by what it
// belongs to: the document, its last line feed, or an NDJSON line.
#include <gtest/gtest.h>

#include <iterator>
#include <streambuf>
#include <string>
#include <vector>

#include "emit_test_util.h"
#include "jsonv/json.h"

namespace output {
namespace {

// A stream buffer without a buffer of its own: it takes the first `take`
// writes and refuses those after, noting the size of each write taken.
class Refusing : public std::streambuf {
 public:
  explicit Refusing(size_t take) : take_(take) {}
  std::vector<size_t> writes;

 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    if (writes.size() >= take_) return 0;
    writes.push_back(static_cast<size_t>(n));
    return n;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }

 private:
  size_t take_;
};

jsonv::Value J(const std::string& text) { return *jsonv::Parse(text); }

struct Form {
  const char* name;
  std::vector<Option> options;
};

// `form`'s output of a payload holding a text of 100,000 "<" (600 KB as
// JSON), to a stream that takes `take` writes: the writes taken and the
// error ("" for none).
std::pair<std::vector<size_t>, std::string> Written(const Form& form, size_t take) {
  Refusing buf(take);
  std::ostream out(&buf);
  jsonv::Object payload = jsonv::Object::Map();
  payload.set("text", std::string(100000, '<'));
  payload.set("records", jsonv::Array());
  std::vector<Option> opts = form.options;
  opts.push_back(WithWriter(out));
  auto r = Emit(jsonv::Value(std::move(payload)), opts);
  return {buf.writes, r ? "" : r.error().Text()};
}

TEST(WrittenChunks, EachWriteWithin64KiBAndAFailedOneNamedByWhatItWrote) {
  const jsonv::Value long_record = J(R"({"r":")" + std::string(100000, '<') + R"("})");
  const ValueStream stream{2, [&](size_t i) { return i == 0 ? long_record : jsonv::Value("x"); }};
  const Form forms[] = {
      {"json", {WithOutput(Format::Json)}},
      {"ndjson", {WithOutput(Format::Ndjson)}},
      {"ndjson records", {WithOutput(Format::Ndjson), WithRecords(jsonv::Value(jsonv::Array{long_record, "x"}))}},
      {"json of a streamed list", {WithOutput(Format::Json), WithStreamedList("records", stream)}},
      {"ndjson of a streamed list", {WithOutput(Format::Ndjson), WithStreamedList("records", stream)}},
  };
  const std::string document = "write json: write failed";
  const std::string data_line = "ndjson: write data line: write failed";
  const std::string record_line = "ndjson: write record line: write failed";
  const std::string summary_line = "ndjson: write summary line: write failed";
  // By form: the failure of the first write, of one amid the first long
  // text, of the last write but one and of the last.
  const std::string want[][4] = {
      {document, document, document, "write failed"},
      {data_line, data_line, data_line, summary_line},
      {record_line, record_line, record_line, summary_line},
      {document, document, document, document},
      {record_line, record_line, record_line, summary_line},
  };
  for (size_t f = 0; f < std::size(forms); ++f) {
    SCOPED_TRACE(forms[f].name);
    const auto [writes, error] = Written(forms[f], SIZE_MAX);
    ASSERT_EQ(error, "");
    ASSERT_GE(writes.size(), 10u);
    for (size_t n : writes) EXPECT_LE(n, size_t{64} << 10);
    const size_t takes[] = {0, 4, writes.size() - 2, writes.size() - 1};
    for (size_t t = 0; t < std::size(takes); ++t) {
      SCOPED_TRACE(takes[t]);
      EXPECT_EQ(Written(forms[f], takes[t]).second, want[f][t]);
    }
  }
}

}  // namespace
}  // namespace output
