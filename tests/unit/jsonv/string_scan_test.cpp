// Strings are scanned many bytes at a time; wherever a quote, backslash,
// control byte or multi-byte character falls in a block, and however near
// the end of the text, the fast reader must build what the library reader
// builds, and a sink taking member strings as text must get the same texts
// as one taking them as values.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jsonv/json.h"
#include "jsonv/reader.h"

namespace {

using jsonv::detail::ReadStatus;

// Texts of a string body with one special piece at every position of
// bodies of several lengths (blocks are 8 and 16 bytes).
std::vector<std::string> Bodies() {
  const std::string pieces[] = {
      "\\\"", "\\\\", "\\/", "\\n", "\\u00e9", "\\ud83d\\ude00", "\\u0000", "\xc3\xa9", "\xe4\xb8\xad", "\xf0\x9f\x98\x80",
      // Read as U+FFFD: lone surrogates, ill-formed UTF-8.
      "\\ud83d", "\\ude00", "\xc3\x28", "\xed\xa0\x80", "\xff", "\xc3",
      // Refused: raw control bytes, a lone quote, a bad escape.
      "\t", "\x1f", "\"", "\\x",
  };
  std::vector<std::string> out;
  for (size_t len : {0, 1, 6, 7, 8, 9, 14, 15, 16, 17, 23, 24, 25, 31, 32, 33}) {
    out.push_back(std::string(len, 'a'));
    for (const auto& piece : pieces) {
      for (size_t at = 0; at <= len; ++at) out.push_back(std::string(at, 'a') + piece + std::string(len - at, 'b'));
    }
  }
  return out;
}

TEST(StringScan, EveryPositionAgreesWithTheLibraryReader) {
  const jsonv::detail::ReadLimits limits{.max_depth = jsonv::kMaxDepth, .max_values = jsonv::kMaxValues};
  int taken = 0;
  for (const auto& body : Bodies()) {
    // The string alone (it ends the text), inside a list, and as a key.
    for (const std::string& text : {"\"" + body + "\"", "[\"" + body + "\",1]", "{\"" + body + "\":\"" + body + "\"}"}) {
      auto fast = jsonv::detail::Read(text, limits);
      auto lib = jsonv::detail::LibraryRead(text, limits);
      if (fast.status != ReadStatus::Ok) {
        // Left to the library reader, which then decides.
        EXPECT_EQ(fast.status, ReadStatus::NotTaken) << text;
        continue;
      }
      ++taken;
      ASSERT_TRUE(lib) << text << ": " << lib.error();
      EXPECT_EQ(jsonv::Write(fast.value), jsonv::Write(*lib)) << text;
    }
    // Unterminated at the very end of the text.
    if (body.find('"') == std::string::npos) {
      EXPECT_NE(jsonv::detail::Read("\"" + body, limits).status, ReadStatus::Ok) << body;
    }
  }
  EXPECT_GT(taken, 1000);
}

TEST(StringScan, MemberTextsAsTheValuesWouldBe) {
  for (const auto& body : Bodies()) {
    const std::string text = R"({"data":{"records":[{"k":")" + body + R"(","n":1,")" + body + R"(":"x"},{"k":")" + body +
                             R"("}]}})";
    auto collect = [&](bool as_text, std::string& seen) {
      jsonv::ListSink sink;
      sink.path = {"data", "records"};
      sink.each = [&](jsonv::Value&& v) { seen += "each " + jsonv::Write(v) + ";"; };
      sink.open = [&] { return true; };
      sink.member = [&](std::string_view k, jsonv::Value&& v) {
        seen += jsonv::Quote(k) + "=" + jsonv::Write(v) + ";";
      };
      if (as_text) {
        sink.member_text = [&](std::string_view k, std::string_view t) {
          seen += jsonv::Quote(k) + "=" + jsonv::Quote(t) + ";";
        };
      }
      sink.close = [&] { seen += "|"; };
      sink.restart = [&] { seen.clear(); };
      auto r = jsonv::Parse(text, {.sink = &sink});
      return std::make_pair(r ? jsonv::Write(*r) : "error " + r.error(), sink.lists);
    };
    std::string as_values, as_texts;
    auto a = collect(false, as_values);
    auto b = collect(true, as_texts);
    EXPECT_EQ(a, b) << text;
    EXPECT_EQ(as_values, as_texts) << text;
  }
}

}  // namespace
