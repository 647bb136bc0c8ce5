#pragma once
// A signed-in session for the online-container commands: the assistant
// service is a fake on 127.0.0.1, the region is yq, the project P1234, and
// the access token is a JWT whose claims carry the assistant user id 10304.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "jsonv/json.h"
#include "support/fake_assistant.h"
#include "support/session_fixture.h"
#include "support/vorn_process.h"

namespace terminaltest {

// Header {"alg":"none"}, claims {"userId":10304}, a signature nobody checks.
inline constexpr const char* kJWT = "eyJhbGciOiJub25lIn0.eyJ1c2VySWQiOjEwMzA0fQ.sig";
// Base64 of 32 bytes: the master key that protects tokens without a keyring.
inline constexpr const char* kMasterKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

struct Session {
  fake::FakeAssistant fa;
  testsupport::VornEnv env;

  // `extra` lines come last, so they win over the defaults above them.
  void Config(const std::string& extra = "", bool logged_in = true, const std::string& access_token = kJWT) {
    env.WriteConfig(testsupport::SessionConfig(
        {.access_token = access_token,
         .logged_in = logged_in,
         .extra = "lang: en\nlanguage: en\nhistory_enabled: false\ncurrent_region: yq\ncurrent_project: P1234\n"
                  "ruzivar_base_url: " +
                  fa.BaseURL() + "\n" + extra}));
  }
  testsupport::RunResult Run(const std::vector<std::string>& args) { return env.Run(args); }
};

// The envelope a --output json run printed, members in their text order.
inline jsonv::Value Envelope(const testsupport::RunResult& r) {
  auto v = jsonv::Parse(r.out, {.objects_as_records = true});
  EXPECT_TRUE(v && v->is_object()) << "not an envelope: " << r.out << "\nstderr: " << r.err;
  return v ? *v : jsonv::Value();
}

// The envelope's `data` as one line of JSON text, with "<", ">" and "&" as
// they are (the output escapes them) so expectations read plainly.
inline std::string DataJSON(const testsupport::RunResult& r) {
  jsonv::Value env = Envelope(r);
  const jsonv::Value* d = env.is_object() ? env.as_object().find("data") : nullptr;
  if (d == nullptr) return "<no data>";
  std::string text = jsonv::Write(*d);
  for (auto [esc, ch] : {std::pair{"\\u003c", "<"}, std::pair{"\\u003e", ">"}, std::pair{"\\u0026", "&"}}) {
    for (size_t at; (at = text.find(esc)) != std::string::npos;) text.replace(at, 6, ch);
  }
  return text;
}

inline long long BusinessCode(const testsupport::RunResult& r) {
  jsonv::Value env = Envelope(r);
  const jsonv::Value* e = env.is_object() ? env.as_object().find("error") : nullptr;
  const jsonv::Value* d = e && e->is_object() ? e->as_object().find("detail") : nullptr;
  const jsonv::Value* c = d && d->is_object() ? d->as_object().find("business_code") : nullptr;
  if (c == nullptr) return -1;
  return c->is_int() ? c->as_int() : static_cast<long long>(c->as_double());
}

}  // namespace terminaltest
