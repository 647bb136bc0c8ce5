// A list made while it is written (WithStreamedList) comes out byte for byte
// as the same list held in the payload.
#include <gtest/gtest.h>

#include <limits>

#include "emit_test_util.h"
#include "jsonv/json.h"

namespace output {
namespace {

using emit_test::Capture;
using emit_test::TestError;

jsonv::Value J(const char* json) { return *jsonv::Parse(json); }

// The payload `around` with `list` as its member `key`, written whole and
// streamed, in `format` with `opts` besides.
void ExpectSame(const char* name, const jsonv::Value& around, const char* key, const jsonv::Array& list,
                Format format, std::vector<Option> opts = {}) {
  SCOPED_TRACE(name);
  jsonv::Value whole = around;
  // Sets the full list under the same key that the streamed variant fills, so both outputs should
  // have it in the same position.
  whole.as_object().set(key, list);
  jsonv::Value holder = around;
  // The empty list marks where the streamed items go; the render fails if the payload has no empty
  // list under this key.
  holder.as_object().set(key, jsonv::Array());
  std::vector<Option> whole_opts = opts;
  whole_opts.push_back(WithOutput(format));
  // For NDJSON the whole variant needs its records named separately, whereas the streamed variant
  // gets them from WithStreamedList alone.
  if (format == Format::Ndjson) whole_opts.push_back(WithRecords(jsonv::Value(list)));
  std::vector<Option> stream_opts = opts;
  stream_opts.push_back(WithOutput(format));
  // The callback holds a reference to list, which is fine because Capture runs before this
  // function returns.
  stream_opts.push_back(WithStreamedList(key, {list.size(), [&list](size_t i) { return list[i]; }}));
  auto a = Capture(whole, whole_opts);
  auto b = Capture(holder, stream_opts);
  ASSERT_TRUE(a.result);
  ASSERT_TRUE(b.result) << b.result.error().Text();
  EXPECT_EQ(b.text, a.text);
}

TEST(StreamedList, AsTheListHeldWhole) {
  jsonv::Object record = jsonv::Object::Record();
  // Setting "z" before "a" makes any difference in member order between the two paths show up.
  record.set("z", "first");
  record.set("a", J(R"({"nested":[1,{"b":[]},{}],"t":"<tab>\t\n\u2028"})"));
  // No items, one item and several items exercise the separators, and the last list adds nested
  // values and numbers too large for a double.
  const jsonv::Array lists[] = {
      {},
      {jsonv::Value(record)},
      {jsonv::Value(record), J("null"), J(R"("text")"), J("[]"), J("{}"), J(R"([[1.5,"中文"],{"k":false}])"),
       J(R"({"beyond":[1e400,-1E+400]})")},
  };
  // With "{}" the list is the only member, so nothing stands before or after it.
  const jsonv::Value arounds[] = {
      J(R"({"page":1,"page_size":20,"total":7,"zone":"北京"})"),
      J("{}"),
  };
  for (const auto& list : lists) {
    for (const auto& around : arounds) {
      for (Format format : {Format::Json, Format::Ndjson, Format::Other}) {
        ExpectSame("plain", around, "records", list, format);
        // "a" sorts ahead of all the members of the first payload, while "records" falls between
        // "page_size" and "total".
        ExpectSame("a key that sorts first", around, "a", list, format, {WithPagination(2, 5, 99)});
        ExpectSame("an error beside it", around, "records", list, format,
                   {WithError(TestError()), WithExitCode(5), WithMessage("partly")});
        ExpectSame("a summary", around, "projects", list, format, {WithSummary(57, 50, 7)});
      }
    }
  }
}

TEST(StreamedList, NoPlaceOrNoJSONFormFails) {
  // One item that has no JSON form. The failure arises only when the item is asked for, after the
  // render has begun.
  const ValueStream one{1, [](size_t) { return jsonv::Value(std::numeric_limits<double>::quiet_NaN()); }};
  // The list under "records" already holds an item, so it does not count as a place for the
  // stream.
  auto no_place = Capture(J(R"({"records":[1]})"), {WithOutput(Format::Json), WithStreamedList("records", one)});
  ASSERT_FALSE(no_place.result);
  EXPECT_EQ(no_place.result.error().Text(), "render json: no empty list records in the payload");
  auto nan = Capture(J(R"({"records":[]})"), {WithOutput(Format::Json), WithStreamedList("records", one)});
  ASSERT_FALSE(nan.result);
  EXPECT_EQ(nan.result.error().Text(), "render json: json: unsupported value: NaN");
  // In NDJSON the item is marshalled as a record line of its own, hence the different error
  // prefix.
  auto nan_line = Capture(J(R"({"records":[]})"), {WithOutput(Format::Ndjson), WithStreamedList("records", one)});
  ASSERT_FALSE(nan_line.result);
  EXPECT_EQ(nan_line.result.error().Text(), "ndjson: marshal record line: json: unsupported value: NaN");
}

}  // namespace
}  // namespace output
