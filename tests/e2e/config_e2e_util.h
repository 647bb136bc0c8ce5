#pragma once
// Helpers shared by the configuration command tests: reading the JSON
// envelope a run printed.
#include <gtest/gtest.h>

#include <string>

#include "jsonv/json.h"
#include "support/session_fixture.h"
#include "support/vorn_process.h"

namespace configtest {

inline jsonv::Value Envelope(const testsupport::RunResult& r) {
  auto v = jsonv::Parse(r.out);
  EXPECT_TRUE(v.has_value()) << "not JSON: " << r.out << "\nstderr: " << r.err;
  return v ? *v : jsonv::Value();
}

inline const jsonv::Value& Member(const jsonv::Value& v, std::string_view key) {
  static const jsonv::Value null_value;
  if (!v.is_object()) return null_value;
  const jsonv::Value* m = v.as_object().find(key);
  return m != nullptr ? *m : null_value;
}

inline std::string Text(const jsonv::Value& v) { return v.is_string() ? v.as_string() : std::string("<not text>"); }

// data.<key> of a JSON envelope as text.
inline std::string DataText(const testsupport::RunResult& r, std::string_view key) {
  return Text(Member(Member(Envelope(r), "data"), key));
}

inline std::string ErrorText(const testsupport::RunResult& r) { return DataText(r, "error"); }

inline long long BusinessCode(const testsupport::RunResult& r) {
  const jsonv::Value env = Envelope(r);
  const jsonv::Value& c = Member(Member(Member(env, "error"), "detail"), "business_code");
  if (c.is_int()) return c.as_int();
  if (c.is_double()) return static_cast<long long>(c.as_double());
  return -1;
}

// A session logged in with a plain (unencrypted) token bundle.
inline const std::string kPlainTokenConfig = testsupport::SessionConfig({.access_token = "tok-123"});

// A fixed master key (Base64 of 32 bytes), so tokens can be encrypted without a keyring.
inline constexpr const char* kFixedKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

}  // namespace configtest
