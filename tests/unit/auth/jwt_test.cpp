/*
 * Checks how claims and a numeric user id are read from a JWT. B64 and Token build tokens around a
 * chosen payload, with placeholder text for the header and signature, so the results depend on the
 * middle segment. The tests go from splitting and decoding the token to choosing among the id
 * claims, then try the id normalizer and the Base64 decoder directly.
 */
#include <gtest/gtest.h>

#include "auth/jwt.h"

namespace {

// The URL-safe Base64 of a payload, without padding.
std::string B64(const std::string& s, bool pad = false) {
  static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  size_t i = 0;
  // Whole groups of three bytes give four characters. The casts to uint8_t stop a negative char
  // from spilling sign bits into its neighbours. An 11-byte text has three groups and two bytes
  // left, which give three more characters and one padding sign.
  for (; i + 2 < s.size(); i += 3) {
    uint32_t n = (uint8_t(s[i]) << 16) | (uint8_t(s[i + 1]) << 8) | uint8_t(s[i + 2]);
    for (int k = 3; k >= 0; --k) out += a[(n >> (6 * k)) & 63];
  }
  if (i + 1 == s.size()) {
    uint32_t n = uint8_t(s[i]) << 16;
    out += a[(n >> 18) & 63];
    out += a[(n >> 12) & 63];
    if (pad) out += "==";
  } else if (i + 2 == s.size()) {
    uint32_t n = (uint8_t(s[i]) << 16) | (uint8_t(s[i + 1]) << 8);
    out += a[(n >> 18) & 63];
    out += a[(n >> 12) & 63];
    out += a[(n >> 6) & 63];
    if (pad) out += "=";
  }
  return out;
}

std::string Token(const std::string& payload, bool pad = false) { return "hdr." + B64(payload, pad) + ".sig"; }

TEST(JWT, SegmentCount) {
  // An empty token still counts as one segment, because splitting it yields one empty piece.
  EXPECT_EQ(auth::ExtractJWTClaims("").error(), "invalid JWT format: expected 3 segments, got 1");
  EXPECT_EQ(auth::ExtractJWTClaims("a.b").error(), "invalid JWT format: expected 3 segments, got 2");
  EXPECT_EQ(auth::ExtractJWTClaims("a.b.c.d").error(), "invalid JWT format: expected 3 segments, got 4");
}

TEST(JWT, PayloadWithAndWithoutPadding) {
  const std::string payload = R"({"uid":"7"})";  // 11 bytes: one padding character
  // Guards the loop below: if padding changed nothing, both rounds would test the same token.
  ASSERT_NE(B64(payload, true), B64(payload, false));
  for (bool pad : {false, true}) {
    auto id = auth::ExtractRuzivarUserID(Token(payload, pad));
    ASSERT_TRUE(id) << id.error();
    EXPECT_EQ(*id, "7");
  }
}

TEST(JWT, BrokenPayloads) {
  auto enc = auth::ExtractJWTClaims("a.%%%.c");
  ASSERT_FALSE(enc);
  EXPECT_TRUE(enc.error().starts_with("invalid JWT payload encoding: ")) << enc.error();
  auto json = auth::ExtractJWTClaims(Token("not json"));
  ASSERT_FALSE(json);
  EXPECT_TRUE(json.error().starts_with("invalid JWT payload JSON: ")) << json.error();
  // A JSON null payload is accepted and gives an empty set of claims rather than an error.
  auto null_payload = auth::ExtractJWTClaims(Token("null"));
  ASSERT_TRUE(null_payload);
  EXPECT_TRUE(null_payload->empty());
}

TEST(JWT, UserIDClaims) {
  // The claims are tried in the order userId, user_id, id, uid, and an unusable value passes the
  // turn to the next. So null, true and {} are skipped until uid 900.0 gives "900". When none
  // fits, the call succeeds with an empty string, as with sub alone.
  struct Case {
    std::string payload;
    std::string want;
  } cases[] = {
      {R"({"userId":0,"user_id":"12345"})", "12345"},
      {R"({"userId":12.5})", ""},
      {R"({"user_id":"user_9"})", ""},
      {R"({"id":"00042","uid":5})", "00042"},
      {R"({"userId":null,"user_id":true,"id":{},"uid":900.0})", "900"},
      {R"({"sub":"123"})", ""},
      {R"({"userId":" 88 "})", "88"},
      // A whole number beyond the signed 64-bit range is no id: the next claim gives it.
      {R"({"userId":1e21,"uid":7})", "7"},
      {R"({"userId":9.5e18,"id":"8"})", "8"},
      {R"({"userId":9.2e18})", "9200000000000000000"},
  };
  for (const auto& c : cases) {
    auto id = auth::ExtractRuzivarUserID(Token(c.payload));
    ASSERT_TRUE(id) << c.payload << ": " << id.error();
    EXPECT_EQ(*id, c.want) << c.payload;
  }
}

TEST(JWT, NormalizeUserID) {
  EXPECT_EQ(auth::NormalizeRuzivarUserID(" 0012 "), "0012");
  EXPECT_EQ(auth::NormalizeRuzivarUserID("user_12"), "");
  EXPECT_EQ(auth::NormalizeRuzivarUserID("12a"), "");
  EXPECT_EQ(auth::NormalizeRuzivarUserID("１２"), "");  // full-width digits are not ASCII
  EXPECT_EQ(auth::NormalizeRuzivarUserID(""), "");
}

TEST(JWT, Base64Strictness) {
  // The characters stand for 63, 62 and 60, whose bits give FF EF and two spare zero bits.
  EXPECT_EQ(*auth::DecodeBase64URL("_-8", false), std::string("\xff\xef", 2));
  EXPECT_FALSE(auth::DecodeBase64URL("abc=", false));  // padding where none is allowed
  EXPECT_FALSE(auth::DecodeBase64URL("abc", true));    // missing padding
  // One character carries six bits, too few for a byte.
  EXPECT_FALSE(auth::DecodeBase64URL("a", false));
  EXPECT_FALSE(auth::DecodeBase64URL("a+b/", false));  // standard alphabet
  EXPECT_EQ(*auth::DecodeBase64URL("YQ==", true), "a");
}

}  // namespace
