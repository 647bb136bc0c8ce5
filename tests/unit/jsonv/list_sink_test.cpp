// A list sink takes the elements of exactly the list its path names, and only
// when that list is the one the decoded value keeps; otherwise the whole text
// is decoded as without a sink.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jsonv/json.h"

namespace {

TEST(ListSink, TakesTheElementsOfThatOneListOnly) {
  struct Case {
    std::string text;
    int lists;         // what the sink reports
    std::string sunk;  // the elements it kept, written one after another
  } cases[] = {
      {R"({"code":0,"data":{"records":[1,{"a":"b"},[2],null],"total":3}})", 1, R"(1{"a":"b"}[2]null)"},
      {R"({"data":{"records":[]}})", 1, ""},
      // Not there, elsewhere, in another case, not a list or not under the top object.
      {R"({"data":{"total":3}})", 0, ""},
      {R"({"data":{"x":{"records":[1]}}})", 0, ""},
      {R"({"Data":{"records":[1]}})", 0, ""},
      {R"({"data":{"Records":[1]}})", 0, ""},
      {R"({"data":{"records":{"a":1}}})", 0, ""},
      {R"({"data":[{"records":[1]}]})", 0, ""},
      {R"([{"data":{"records":[1]}}])", 0, ""},
      // A repeated name may replace the list: read again without the sink.
      {R"({"data":{"records":[1],"records":[2,3]}})", 0, ""},
      {R"({"data":{"records":[1]},"data":null})", 0, ""},
      {R"({"data":{"records":[{"a":1,"a":2}]}})", 0, ""},
      // Text the library reader decides.
      {R"({"data":{"records":[1,2],"total":1e-400}})", 0, ""},
      // A number beyond the largest double is our own reader's too.
      {R"({"data":{"records":[1,-1e400],"total":1e400}})", 1, "1null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string sunk;
    int restarts = 0;
    jsonv::ListSink sink;
    sink.path = {"data", "records"};
    sink.each = [&](jsonv::Value&& v) { sunk += jsonv::Write(v); };
    sink.restart = [&] {
      sunk.clear();
      ++restarts;
    };
    auto with = jsonv::Parse(c.text, {.sink = &sink});
    auto without = jsonv::Parse(c.text);
    ASSERT_EQ(with.has_value(), without.has_value());
    EXPECT_EQ(sink.lists, c.lists);
    EXPECT_GE(restarts, 1);
    if (c.lists == 1) {
      EXPECT_EQ(sunk, c.sunk);
      // The list stays, empty; the rest is decoded as usual.
      jsonv::Value expect = *without;
      expect.as_object().find("data")->as_object().set("records", jsonv::Array{});
      EXPECT_EQ(jsonv::Write(*with), jsonv::Write(expect));
    } else if (without) {
      EXPECT_EQ(jsonv::Write(*with), jsonv::Write(*without));
    } else {
      EXPECT_EQ(with.error(), without.error());
    }
  }
}

TEST(ListSink, ElementsCountTowardsTheCapOnValues) {
  jsonv::ListSink sink;
  sink.path = {"data", "records"};
  size_t n = 0;
  sink.each = [&](jsonv::Value&&) { ++n; };
  auto r = jsonv::Parse(R"({"data":{"records":[1,2,3,4,5,6]}})", {.max_values = 5, .sink = &sink});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), jsonv::Parse(R"({"data":{"records":[1,2,3,4,5,6]}})", {.max_values = 5}).error());
}

TEST(ListSink, ObjectsMemberByMember) {
  const std::string text = R"({"data":{"records":[{"a":1,"b":{"c":[2]},"c":"x"},3,{},{"d":null}],"n":1}})";
  struct Case {
    bool whole_second;  // `open` declines the second object
    bool give_up;       // the sink gives up at member "c"
    std::string seen;
    int lists;
  } cases[] = {
      {false, false, R"(<a=1 b={"c":[2]} c="x">3<><d=null>)", 1},
      {true, false, R"(<a=1 b={"c":[2]} c="x">3{}<d=null>)", 1},
      {false, true, "", 0},
  };
  for (const auto& c : cases) {
    std::string seen;
    int objects = 0;
    jsonv::ListSink sink;
    sink.path = {"data", "records"};
    sink.each = [&](jsonv::Value&& v) { seen += jsonv::Write(v); };
    sink.open = [&] {
      if (++objects == 2 && c.whole_second) return false;
      seen += "<";
      return true;
    };
    sink.member = [&](std::string_view k, jsonv::Value&& v) {
      if (seen.back() != '<') seen += " ";
      seen += std::string(k) + "=" + jsonv::Write(v);
      if (k == "c" && c.give_up) sink.give_up = true;
    };
    sink.close = [&] { seen += ">"; };
    sink.restart = [&] {
      seen.clear();
      objects = 0;
    };
    auto r = jsonv::Parse(text, {.sink = &sink});
    ASSERT_TRUE(r);
    EXPECT_EQ(sink.lists, c.lists);
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(jsonv::Write(*r), c.lists == 1 ? R"({"data":{"n":1,"records":[]}})" : jsonv::Write(*jsonv::Parse(text)));
  }
}

// With a bound on each element, the elements the sink takes count apart
// from the rest of the text: a long list of small elements reads, an element
// past its bound fails the text, and the rest, or the whole text read again
// without the sink, keeps the bound of the whole.
TEST(ListSink, ElementsBoundedEachApartFromTheRest) {
  const std::string two = R"({"a":1,"b":2},{"a":3,"b":4})";  // three values each
  struct Case {
    const char* name;
    std::string text;
    size_t max_values, max_element_values;
    int lists;
    std::string error;  // "" when it reads
  } cases[] = {
      {"elements within their bound, the text past the whole's",
       R"({"data":{"records":[)" + two + "," + two + R"(],"total":4}})", 5, 3, 1, ""},
      {"an element past its bound", R"({"data":{"records":[)" + two + R"(,{"a":[1,2]}]}})", 5, 3, 1,
       "too many values: more than 3 in one record"},
      {"the rest past the whole's bound", R"({"data":{"records":[)" + two + R"(],"x":[1,2,3]}})", 5, 3, 1,
       "too many values: more than 5 in one JSON text"},
      {"read again whole: a repeated name", R"({"data":{"records":[)" + two + R"(]},"z":1,"z":2})", 5, 3, 0,
       "too many values: more than 5 in one JSON text"},
      {"read whole by the library reader", R"({"data":{"records":[)" + two + R"(]},"z":1e-400})", 5, 3, 0,
       "too many values: more than 5 in one JSON text"},
      {"no bound on elements: all count together", R"({"data":{"records":[)" + two + "]}}", 5, 0, 1,
       "too many values: more than 5 in one JSON text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    size_t sunk = 0;
    jsonv::ListSink sink;
    sink.path = {"data", "records"};
    sink.each = [&](jsonv::Value&&) { ++sunk; };
    sink.restart = [&] { sunk = 0; };
    auto got = jsonv::Parse(c.text, {.max_values = c.max_values, .sink = &sink,
                                     .max_element_values = c.max_element_values});
    if (c.error.empty()) {
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(sink.lists, c.lists);
      EXPECT_EQ(sunk, 4u);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), c.error);
    }
  }
}

}  // namespace
