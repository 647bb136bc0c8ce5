/*
 * Checks the helpers around logging in with a PAT: reading its expiry from a server answer,
 * sorting login errors into codes and exit codes, and masking the token for display. Most tests
 * are tables whose JSON text goes through J before reaching the function under test. The expiry
 * helpers are also tried alone, so a failing table row can be traced to a single rule. HTTPDetails
 * gives the error tests a body like that of a failed request.
 */
#include <gtest/gtest.h>

#include "auth/pat_login.h"
#include "jsonv/json.h"

namespace {

// A parse failure is recorded but does not stop the test. The empty value returned then keeps the
// caller from reading a missing result.
jsonv::Value J(const std::string& text) {
  auto v = jsonv::Parse(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : jsonv::Value();
}

TEST(PATExpiry, ExtractionTable) {
  // neverExpire outranks expired, and expired outranks the date members. Zero, negative, empty,
  // "null" and never-like dates pass the turn to the next date member, so "Never" in expireAt
  // still lets expire_at supply 2031. Text that cannot be read as a date, such as "tomorrow" or
  // month 13, is returned unchanged. An unclear flag such as "maybe" is ignored.
  struct Case {
    std::string data;  // "" for no data at all
    std::string want;
    bool expired = false;
  } cases[] = {
      {"", ""},
      {"null", ""},
      {R"("text")", ""},
      {"{}", ""},
      {R"({"other":1})", ""},
      {R"({"neverExpire":" YES ","expireAt":1700000000})", ""},
      {R"({"neverExpire":"maybe","expireAt":1700000000})", "2023-11-14T22:13:20Z"},
      {R"({"neverExpire":0,"expireAt":1700000000})", "2023-11-14T22:13:20Z"},
      {R"({"expireAt":0,"tokenExpiresAt":"2030-01-02 03:04:05"})", "2030-01-02T03:04:05Z"},
      {R"({"expireAt":"","expiresAt":"NuLL","expireTime":"2030-01-02T03:04:05+08:00"})", "2030-01-02T03:04:05+08:00"},
      {R"({"expireAt":"Never","expire_at":"2031-01-01 00:00:00"})", "2031-01-01T00:00:00Z"},
      {R"({"expireAt":"永不过期"})", ""},
      {R"({"expireAt":"9999-01-01 00:00:00"})", ""},
      {R"({"expireAt":1700000000.9})", "2023-11-14T22:13:20Z"},
      {R"({"expireAt":-5,"token_expires_at":"2030-01-02T03:04:05Z"})", "2030-01-02T03:04:05Z"},
      {R"({"expireAt":"2030-01-02 03:04:05Z"})", "2030-01-02 03:04:05Z"},
      {R"({"expireAt":"2030-13-02 03:04:05"})", "2030-13-02 03:04:05"},
      {R"({"expireAt":"tomorrow"})", "tomorrow"},
      {R"({"expireAt":true,"expiresAt":{"a":1}})", ""},
      {R"({"expired":true,"expireAt":1700000000})", "", true},
      {R"({"expired":"false","expireAt":1700000000})", "2023-11-14T22:13:20Z"},
      {R"({"neverExpire":true,"expired":true})", ""},
      // Numbers beyond the largest double are not zero.
      {R"({"neverExpire":1e400,"expireAt":1700000000})", ""},
      {R"({"neverExpire":-1e400,"expireAt":1700000000})", ""},
      {R"({"neverExpire":1e300,"expireAt":1700000000})", ""},
      {R"({"expired":1e400,"expireAt":1700000000})", "", true},
      {R"({"expired":-1e400,"expireAt":1700000000})", "", true},
      {R"({"expired":0.0,"expireAt":1700000000})", "2023-11-14T22:13:20Z"},
  };
  for (const auto& c : cases) {
    // The empty string stands for a null pointer, which differs from the row holding a JSON null.
    // The value lives outside the call so that its address stays valid.
    jsonv::Value v = c.data.empty() ? jsonv::Value() : J(c.data);
    auto got = auth::ParsePATLoginExpiry(c.data.empty() ? nullptr : &v);
    EXPECT_EQ(got.expires_at, c.want) << c.data;
    EXPECT_EQ(got.expired, c.expired) << c.data;
  }
}

TEST(PATExpiry, Helpers) {
  // What counts is the ending: a sign, two digits, a colon and two digits. "+08:00" is enough by
  // itself, while a missing sign or colon fails.
  EXPECT_TRUE(auth::HasTrailingTZOffset("2030-01-02 03:04:05-07:30"));
  EXPECT_TRUE(auth::HasTrailingTZOffset("+08:00"));
  EXPECT_FALSE(auth::HasTrailingTZOffset("08:00"));
  EXPECT_TRUE(auth::HasTrailingTZOffset("x+08:00"));
  EXPECT_FALSE(auth::HasTrailingTZOffset("2030-01-02 03:04:05+0800"));
  EXPECT_TRUE(auth::IsNeverExpiresValue(" NEVER "));
  // The year 9999 is recognised by its prefix, but the word "never" must be the whole text after
  // trimming.
  EXPECT_TRUE(auth::IsNeverExpiresValue("9999-"));
  EXPECT_FALSE(auth::IsNeverExpiresValue("never ever"));
  // The calendar is checked, so 29 February passes in 2024 and gives an empty string in 2023. A
  // one-digit hour is padded and a fraction is dropped. Text that already has a T or lacks a time
  // also gives an empty string.
  EXPECT_EQ(auth::ToRFC3339IfPending("2024-02-29 23:59:59"), "2024-02-29T23:59:59Z");
  EXPECT_EQ(auth::ToRFC3339IfPending("2023-02-29 23:59:59"), "");
  EXPECT_EQ(auth::ToRFC3339IfPending("2024-01-02 3:04:05.250"), "2024-01-02T03:04:05Z");
  EXPECT_EQ(auth::ToRFC3339IfPending("2024-01-02T03:04:05"), "");
  EXPECT_EQ(auth::ToRFC3339IfPending("2024-01-02"), "");
}

TEST(PATExpiry, ToBool) {
  // No value means the input says neither yes nor no, which is different from false: "maybe" and
  // null have none, while an empty string is false. Numbers are true unless zero, and -0.0 counts
  // as zero.
  struct Case {
    std::string json;
    std::optional<bool> want;
  } cases[] = {
      {"true", true},     {"false", false},   {"2", true},         {"0", false},      {"\" Yes \"", true},
      {"\"\"", false},    {"\"no\"", false},  {"\"1\"", true},     {"\"maybe\"", std::nullopt},
      {"null", std::nullopt}, {"[]", std::nullopt}, {"1e400", true},     {"-1e400", true},  {"-0.0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(auth::ToBool(J(c.json)), c.want) << c.json;
}

jsonv::Value HTTPDetails(int status) {
  jsonv::Object o = jsonv::Object::Map();
  o.set("http_status", status);
  o.set("api_code", 0);
  o.set("api_msg", "m");
  return o;
}

TEST(PATLoginError, Classification) {
  // Failures that say nothing more specific, such as a plain error, a 404 or an unmapped answer
  // code, end as 60003 with exit code 3. A 403, a refused connection and server errors come out
  // under codes of their own, so a user is not told to replace a working token.
  struct Case {
    codes::Error in;
    int want_code;
    int want_exit;
  } cases[] = {
      {codes::Error::Plain("boom"), 60003, 3},
      {codes::New(60002, codes::ErrorDetail("x")), 60002, 2},
      {codes::NewFromEntry(codes::MapHTTP(0), codes::ErrorDetail("refused")), 60005, 8},
      {codes::NewFromEntry(codes::MapHTTP(403), HTTPDetails(403)), 60008, 3},
      {codes::NewFromEntry(codes::MapHTTP(401), HTTPDetails(401)), 60003, 3},
      {codes::NewFromEntry(codes::MapHTTP(500), HTTPDetails(500)), 99999, 7},
      {codes::NewFromEntry(codes::MapHTTP(502), HTTPDetails(502)), 99999, 7},
      {codes::New(99999, codes::ErrorDetail("parse response: unmarshal response JSON: x")), 99999, 7},
      {codes::NewFromEntry(codes::MapHTTP(404), HTTPDetails(404)), 60003, 3},
      {codes::NewFromEntry(codes::MapAPI(123456, "auth"), codes::ErrorDetail("x")), 60003, 3},
  };
  for (const auto& c : cases) {
    codes::Error out = auth::NormalizePatLoginError(c.in);
    // Must hold before cli() is dereferenced below, so it ends the test on failure.
    ASSERT_TRUE(out.is_cli()) << c.in.Text();
    EXPECT_EQ(out.cli()->CliCode(), c.want_code) << c.in.Text();
    EXPECT_EQ(out.cli()->ExitCode(), c.want_exit) << c.in.Text();
  }
}

TEST(PATLoginError, InvalidKeepsDetails) {
  // The members of the original error survive next to the added messages in both languages.
  codes::Error out = auth::NormalizePatLoginError(codes::NewFromEntry(codes::MapHTTP(401), HTTPDetails(401)));
  const jsonv::Value& d = out.cli()->data;
  EXPECT_EQ(d.get("http_status")->as_int(), 401);
  EXPECT_EQ(d.get("api_msg")->as_string(), "m");
  EXPECT_EQ(d.get("detail_message_en")->as_string(), "PAT is invalid, expired, or revoked");
  EXPECT_EQ(d.get("detail_message_zh")->as_string(), "PAT 无效、已过期或已被删除");
  jsonv::Object over = jsonv::Object::Map();
  // A message already present wins over the standard one.
  over.set("detail_message_en", "custom");
  EXPECT_EQ(auth::PatInvalidError(over).data.get("detail_message_en")->as_string(), "custom");
}

TEST(PATMask, Table) {
  // Twelve characters is the limit: a token that short would be shown whole by the 12-character
  // prefix, so it is hidden entirely. With thirteen, the prefix appears and the last character
  // does not. Passing true shows the token in full.
  EXPECT_EQ(auth::MaskPAT("123456789012", false, "en"), "hidden");
  EXPECT_EQ(auth::MaskPAT("123456789012", false, "zh"), "已隐藏");
  EXPECT_EQ(auth::MaskPAT("1234567890123", false, "en"), "123456789012...hidden");
  EXPECT_EQ(auth::MaskPAT("1234567890123", false, "zh"), "123456789012...已隐藏");
  EXPECT_EQ(auth::MaskPAT("1234567890123", true, "en"), "1234567890123");
}

}  // namespace
