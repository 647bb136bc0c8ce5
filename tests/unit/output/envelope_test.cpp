/*
 * Checks the helpers beneath the output formats: building an error object from an error row plus
 * optional details, reading loose values as integers, and making request ids. Error cases go from
 * JSON details through TestError and BuildErrorInfo to compact JSON, so key order and left-out
 * keys are compared along with the values. The id tests first fix the encoding with known inputs,
 * then decode the time part of a fresh id and hold it between two clock readings.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "emit_test_util.h"
#include "jsonv/json.h"
#include "output/envelope.h"

namespace output {
namespace {

using emit_test::TestError;

// Details replace the row's values only when they are usable. An api_code of 30099.0 replaces 5001
// and is written as the integer 30099, while 0 or the text "7" leaves 5001, although ToInt itself
// would read such a text. In English, detail_message_en becomes both message and hint; under "zh"
// it is ignored and the row's Chinese texts are used.
TEST(BuildErrorInfo, DetailsOverrideRowValues) {
  struct Case {
    const char* name;
    const char* details;  // JSON, or nullptr for none
    const char* lang;
    std::string want;  // the error object as compact JSON
  } cases[] = {
      {"no details", nullptr, "",
       R"({"type":"resource_not_found","detail":{"business_code":10001,"message":"Source file or directory not found","api_code":5001},"hint":"Check the path","retryable":false})"},
      {"api_code 0 keeps the row's", R"({"api_code":0})", "",
       R"({"type":"resource_not_found","detail":{"business_code":10001,"message":"Source file or directory not found","api_code":5001},"hint":"Check the path","retryable":false})"},
      {"api_code text keeps the row's", R"({"api_code":"7"})", "",
       R"({"type":"resource_not_found","detail":{"business_code":10001,"message":"Source file or directory not found","api_code":5001},"hint":"Check the path","retryable":false})"},
      {"floating api_code", R"({"api_code":30099.0,"api_msg":"busy"})", "",
       R"({"type":"resource_not_found","detail":{"business_code":10001,"message":"Source file or directory not found","api_code":30099,"api_msg":"busy"},"hint":"Check the path","retryable":false})"},
      {"api_msg not a text", R"({"api_msg":12})", "",
       R"({"type":"resource_not_found","detail":{"business_code":10001,"message":"Source file or directory not found","api_code":5001},"hint":"Check the path","retryable":false})"},
      {"detail message (also the hint)", R"({"detail_message_en":"Folder /x missing"})", "",
       R"({"type":"resource_not_found","detail":{"business_code":10001,"message":"Folder /x missing","api_code":5001},"hint":"Folder /x missing","retryable":false})"},
      {"zh", R"({"detail_message_en":"ignored"})", "zh",
       R"({"type":"resource_not_found","detail":{"business_code":10001,"message":"源文件或目录不存在","api_code":5001},"hint":"请检查路径","retryable":false})"},
  };
  for (const auto& c : cases) {
    jsonv::Value details = c.details ? *jsonv::Parse(c.details) : jsonv::Value();
    auto info = BuildErrorInfo(TestError(details), c.lang);
    EXPECT_EQ(jsonv::Write(info.ToJSON()), c.want) << c.name;
  }
  // The cast gives nullptr a type, so the call resolves to the form taking a pointer; a null error
  // yields an empty result.
  EXPECT_FALSE(BuildErrorInfo(static_cast<const codes::CliError*>(nullptr)));
}

// With no texts in the row the message falls back to the type, while api_code and hint are dropped
// rather than written as 0 or "".
TEST(BuildErrorInfo, EmptyFieldsLeftOut) {
  codes::Entry e;
  e.cli_code = 2;
  e.type = "parameter_error";
  e.retryable = true;
  auto info = BuildErrorInfo(codes::NewFromEntry(e));
  EXPECT_EQ(jsonv::Write(info.ToJSON()),
            R"({"type":"parameter_error","detail":{"business_code":2,"message":"parameter_error"},"retryable":true})");
}

// Floats are cut toward zero, so -2.9 gives -2. A text must be a whole decimal number with at most
// one sign: blanks, trailing letters and values past INT64_MAX give nullopt, not a clamped number.
TEST(ToInt, ReadsIntegersFloatsAndDecimalTexts) {
  struct Case {
    jsonv::Value v;
    std::optional<int64_t> want;
  } cases[] = {
      {jsonv::Value(3), 3},
      {jsonv::Value(-2.9), -2},
      {jsonv::Value(2.9), 2},
      {jsonv::Value("3"), 3},
      {jsonv::Value("+3"), 3},
      {jsonv::Value("-12"), -12},
      {jsonv::Value("9223372036854775807"), INT64_MAX},
      {jsonv::Value("9223372036854775808"), std::nullopt},
      {jsonv::Value(" 3"), std::nullopt},
      {jsonv::Value("3x"), std::nullopt},
      {jsonv::Value("abc"), std::nullopt},
      {jsonv::Value(""), std::nullopt},
      {jsonv::Value("+-3"), std::nullopt},
      {jsonv::Value(1e300), std::nullopt},
      {jsonv::Value(true), std::nullopt},
      {jsonv::Value(), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ToInt(c.v), c.want) << jsonv::Write(c.v);
}

// Ten base-32 digits hold 50 bits but the time has 48, so the largest first digit is 7. The 10
// random bytes are 80 bits and fill the other 16 digits exactly.
TEST(ULID, Encoding) {
  const unsigned char zero[10] = {};
  unsigned char ones[10];
  std::fill(std::begin(ones), std::end(ones), 0xFF);
  EXPECT_EQ(EncodeULID(0, zero), "00000000000000000000000000");
  EXPECT_EQ(EncodeULID(0xFFFFFFFFFFFFULL, ones), "7ZZZZZZZZZZZZZZZZZZZZZZZZZ");
  EXPECT_EQ(EncodeULID(1469918176385ULL, zero).substr(0, 10), "01ARYZ6S41");
  EXPECT_EQ(EncodeULID(0, ones), "0000000000ZZZZZZZZZZZZZZZZ");
}

// Reads the first ten digits as a base-32 number, highest digit first: "0000000010" gives 32. The
// alphabet has no I, L, O or U.
int64_t DecodeTime(const std::string& ulid) {
  static const std::string alphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
  int64_t t = 0;
  for (char c : ulid.substr(0, 10)) t = t * 32 + static_cast<int64_t>(alphabet.find(c));
  return t;
}

TEST(ULID, RequestIDs) {
  auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::system_clock::now().time_since_epoch()).count();
  std::string a = NewRequestID();
  std::string b = NewRequestID();
  auto after = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch()).count();
  std::regex shape("req-[0-9A-HJKMNP-TV-Z]{26}");
  EXPECT_TRUE(std::regex_match(a, shape)) << a;
  EXPECT_TRUE(std::regex_match(b, shape)) << b;
  EXPECT_NE(a, b);
  // Skips the four characters of "req-". The bounds are inclusive because both readings and the id
  // can fall in the same millisecond.
  int64_t t = DecodeTime(a.substr(4));
  EXPECT_GE(t, before);
  EXPECT_LE(t, after);
}

}  // namespace
}  // namespace output
