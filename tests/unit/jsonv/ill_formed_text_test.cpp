// Ill-formed text in strings (a name stored in a legacy encoding, a lone
// surrogate escape) reads as U+FFFD in both readers, in names and values:
// one for each byte that begins no well-formed UTF-8 sequence, as the writer
// writes such bytes, and one for each lone surrogate.
#include <string>

#include <gtest/gtest.h>

#include "jsonv/json.h"
#include "jsonv/reader.h"

namespace {

using jsonv::detail::ReadStatus;

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

const jsonv::detail::ReadLimits kLimits{.max_depth = jsonv::kMaxDepth, .max_values = jsonv::kMaxValues};

// The text both readers build from `text`; the fast reader must take it.
std::pair<std::string, std::string> BothReaders(const std::string& text, bool records = false) {
  jsonv::detail::ReadLimits limits = kLimits;
  limits.objects_as_records = records;
  auto fast = jsonv::detail::Read(text, limits);
  auto lib = jsonv::detail::LibraryRead(text, limits);
  return {fast.status == ReadStatus::Ok ? jsonv::Write(fast.value) : "not taken",
          lib ? jsonv::Write(*lib) : "error " + lib.error()};
}

TEST(IllFormedText, ReadsAsReplacementCharacters) {
  struct Case {
    std::string body;  // between the quotes, as sent
    std::string want;  // decoded
  } cases[] = {
      {"caf\xe9.fq", "caf" + R + ".fq"},                   // Latin-1
      {"\xb2\xe2\xca\xd4", R + R + R + R},                  // GBK: no pair of bytes is a sequence
      {"\xe4\xb8", R + R},                                  // cut off
      {"\xe4\xb8" "a\xe4\xb8\xad", R + R + "a\xe4\xb8\xad"},  // cut off, then whole
      {"\xc0\xaf", R + R},                                  // overlong
      {"\xed\xa0\x80", R + R + R},                          // a surrogate in UTF-8
      {"\xf4\x90\x80\x80", R + R + R + R},                  // past U+10FFFF
      {"\x80\xbf\xff", R + R + R},
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},             // well-formed stays
      {"\\ud800", R},
      {"\\udc00", R},
      {"\\uD800\\uDC00", "\xf0\x90\x80\x80"},               // a pair stays a pair
      {"\\ud800\\u0041", R + "A"},
      {"\\ud800x", R + "x"},
      {"\\ud800\\n", R + "\n"},
      {"\\ud800\\ud83d\\ude00", R + "\xf0\x9f\x98\x80"},
      {"\\ude00\\ud83d", R + R},
      // Where a string ends: an escaped quote or backslash before the byte.
      {"a\\\"\xff", "a\"" + R},
      {"\\\\\xff", "\\" + R},
  };
  for (const auto& c : cases) {
    const std::string want = jsonv::Quote(c.want);
    for (const std::string& text : {"\"" + c.body + "\"", "[1,\"" + c.body + "\"]"}) {
      const std::string in_list = text[0] == '[' ? "[1," + want + "]" : want;
      EXPECT_EQ(BothReaders(text), std::make_pair(in_list, in_list)) << text;
    }
    const std::string as_name = "{" + want + ":1}";
    EXPECT_EQ(BothReaders("{\"" + c.body + "\":1}"), std::make_pair(as_name, as_name)) << c.body;
    // Raw bytes read as the writer writes them.
    if (c.body.find('\\') == std::string::npos) {
      auto written = jsonv::Parse(jsonv::Quote(c.body));
      ASSERT_TRUE(written) << c.body;
      EXPECT_EQ(written->as_string(), c.want) << c.body;
    }
  }
}

TEST(IllFormedText, MendedNamesThatMeetAreOneMember) {
  const std::string want = "{" + jsonv::Quote(R) + ":2,\"b\":3}";
  EXPECT_EQ(BothReaders("{\"\xff\":1,\"b\":3,\"\\udfff\":2}", true), std::make_pair(want, want));
}

TEST(IllFormedText, OtherFaultsAreStillRefused) {
  for (const std::string text : {
           "\"\\ud800\\u12\"",   // a bad escape after a lone surrogate
           "\"\\ud800",          // no closing quote
           "[\"\xff\"",          // no closing bracket
           "\"\xff\t\"",         // a raw control byte
           "[1]\xff",            // outside a string
           "\xe9",
           "{\"a\":1,\xff:2}",
       }) {
    EXPECT_NE(jsonv::detail::Read(text, kLimits).status, ReadStatus::Ok) << text;
    EXPECT_FALSE(jsonv::detail::LibraryRead(text, kLimits)) << text;
    EXPECT_FALSE(jsonv::Parse(text)) << text;
  }
}

TEST(IllFormedText, TextLeftToTheLibraryReaderIsMendedToo) {
  // 1e-400 is beyond the fast reader: the whole text goes to the library reader.
  auto v = jsonv::Parse("{\"n\":1e-400,\"name\":\"caf\xe9\",\"\\ud800k\":\"\\udc00\"}", {.objects_as_records = true});
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(jsonv::Write(*v), "{\"n\":0,\"name\":\"caf" + R + "\",\"" + R + "k\":\"" + R + "\"}");
}

}  // namespace
