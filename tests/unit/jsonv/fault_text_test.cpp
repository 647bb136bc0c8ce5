// A faulty text is worded by the library reader, which then builds nothing
// and reads every long string, run of digits or run of blanks without its
// middle: the words are those of the reader that builds, but for the middle
// of a long token it quotes, and the places named are those of the text as
// sent, whatever was replaced or left out before them.
#include <string>

#include <gtest/gtest.h>

#include "jsonv/json.h"
#include "jsonv/reader.h"

namespace {

const jsonv::detail::ReadLimits kLimits{.objects_as_records = false, .max_depth = jsonv::kMaxDepth,
                                        .max_values = jsonv::kMaxValues};

// Longer than what the shortened reading keeps of a token at each end.
const size_t kLong = size_t{300} << 10;

std::string LibraryError(const std::string& text) {
  auto v = jsonv::detail::LibraryRead(text, kLimits);
  return v ? "(read)" : v.error();
}

TEST(FaultText, WordedAsByTheReaderThatBuilds) {
  const std::string plain(kLong, 'a'), ill(kLong, '\xff'), digits(kLong, '7');
  struct Case {
    const char* what;
    std::string text;
    bool long_quote;  // what it quotes as read last holds a long token: only its start is quoted alike
  } cases[] = {
      // The reader quotes a string read just before a fault with the fault.
      {"a long string before the fault", R"({"a":")" + plain + R"(", x})", true},
      {"a long ill-formed string before the fault", R"({"a":")" + ill + R"(", x})", true},
      {"a long ill-formed string lines before", "{\n\"a\":\n\"" + ill + "\",\n \"b\":1 x}", false},
      {"a long number before the fault", "[" + digits + ".5, x]", true},
      {"a long number beyond the largest double before", "[" + digits + ", -" + digits + "e9, 1, x]", false},
      {"a long fraction nearer to zero than the smallest double before", "[0." + std::string(kLong, '0') + "1, 1, x]",
       false},
      {"a long string never closed", R"({"a":")" + plain, true},
      {"a long ill-formed string never closed", R"({"a":")" + ill, true},
      {"a control byte closing a long string", R"({"a":")" + plain + "\x01\"}", true},
      {"a bad escape closing a long string", R"({"a":")" + plain + "\\x\"}", true},
      {"a long number without its fraction", "[" + digits + ".]", true},
      {"a long number without its exponent", "[" + digits + "e]", true},
      {"long blanks before the fault", "[1," + std::string(kLong, ' ') + "x]", true},
      {"long lines before the end", "[1," + std::string(kLong, '\n'), false},
      {"a short fault", R"({"a":1,)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto fault = jsonv::detail::DescribeFault(c.text, kLimits);
    ASSERT_TRUE(fault.has_value());
    const std::string want = LibraryError(c.text);
    if (c.long_quote) {
      // Far more than an error text ever shows; what it leaves out is the
      // middle of the long token, each of whose ends stays whole (an
      // ill-formed byte quoted as the three bytes of U+FFFD).
      EXPECT_EQ(fault->substr(0, 16384), want.substr(0, 16384));
      EXPECT_LT(fault->size(), size_t{400} << 10);
      EXPECT_GT(want.size(), kLong);
    } else {
      EXPECT_EQ(*fault, want);
    }
    auto parsed = jsonv::Parse(c.text);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error(), *fault);
  }
}

// Places are counted in the lines and bytes of the text as sent: an ill-
// formed byte (read as three bytes of U+FFFD), a lone surrogate escape, a
// number beyond the largest double and a long token or run of blanks
// shortened move nothing.
TEST(FaultText, PlacesAreThoseOfTheTextAsSent) {
  struct Case {
    std::string text;
    std::string same_places;  // the same length and lines, nothing to mend or shorten
  } cases[] = {
      {"{\"a\":\"caf\xe9\xff\", x}", R"({"a":"cafe!", x})"},
      {R"({"a":"\ud800", x})", R"({"a":"\u0041", x})"},
      {"[1e400,\n -1e400, x]", "[1e300,\n -1e300, x]"},
      {"[\"" + std::string(kLong, '\xff') + "\", x]", "[\"" + std::string(kLong, 'b') + "\", x]"},
      {"[" + std::string(kLong, '9') + "e9, x]", "[" + std::string(kLong, '9') + "e1, x]"},
      {"{\"a\":\"" + std::string(kLong, 'b'), "{\"a\":\"" + std::string(kLong, 'c')},
      {"[1,\n" + std::string(kLong, '\n') + "  \t x]", "[1,\n" + std::string(kLong, '\n') + "  \t y]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.same_places.substr(0, 40));
    ASSERT_EQ(c.text.size(), c.same_places.size());
    auto fault = jsonv::detail::DescribeFault(c.text, kLimits);
    auto want = jsonv::detail::DescribeFault(c.same_places, kLimits);
    ASSERT_TRUE(fault.has_value());
    ASSERT_TRUE(want.has_value());
    // Up to the quote of what was read last.
    const std::string place = want->substr(0, want->find(": syntax error"));
    EXPECT_NE(place.find(", column "), std::string::npos) << place;
    EXPECT_EQ(fault->substr(0, place.size()), place);
    EXPECT_EQ(LibraryError(c.text).substr(0, place.size()), place);
  }
  // The place itself, checked once: the "x" is the 14th byte.
  auto fault = jsonv::detail::DescribeFault("{\"a\":\"caf\xe9\", x}", kLimits);
  ASSERT_TRUE(fault.has_value());
  EXPECT_NE(fault->find("at line 1, column 14: "), std::string::npos) << *fault;
}

// A sound text is no fault: the reader that builds reads it.
TEST(FaultText, NoneInASoundText) {
  for (const std::string& text : {std::string("[1e-400]"), "[\"" + std::string(kLong, '\xff') + "\",1e-400]",
                                 "[" + std::string(kLong, '1') + ",1e-400]", std::string("{\"a\":[1e400,{}]}")}) {
    SCOPED_TRACE(text.substr(0, 40));
    EXPECT_EQ(jsonv::detail::DescribeFault(text, kLimits), std::nullopt);
  }
  // Its own faults are the reader's too.
  EXPECT_EQ(jsonv::detail::DescribeFault("[1,2,3]", {.max_depth = 10, .max_values = 3}),
            "too many values: more than 3 in one JSON text");
  EXPECT_EQ(jsonv::detail::DescribeFault("[[[1]]]", {.max_depth = 2, .max_values = 10}), "exceeded max depth");
}

}  // namespace
