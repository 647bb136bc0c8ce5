// The failure mapping of the platform client, case by case against the fake
// platform.
#include <gtest/gtest.h>

#include "client_fixture.h"
#include "jsonv/json.h"

namespace client {
namespace {

using fake::Answer;
using testing::ClientRig;

// One row of the table test. When ok is true, the codes, type and details are not compared, so the
// zeros and empty strings in those rows carry no expectation.
struct MappingCase {
  std::string name;
  Answer answer;
  // Module put into the call's context; it selects the fallback for a code the client does not
  // know. An empty string stands for no module.
  std::string module;
  std::string lang;
  bool ok;
  int cli_code;
  int exit_code;
  // Type name of the error entry; "" skips the check.
  std::string type;
  std::string details;  // JSON text of the details; "" to skip
};

// Takes and returns the answer by value, so a table row can adjust a temporary one in place.
Answer WithContentType(Answer a, std::string type) {
  a.content_type = std::move(type);
  return a;
}

// The rows show which check comes first. The HTTP status outranks the code in the body: a 403 with
// code 0 still fails, and a 401 carrying 60001 becomes 60099 with exit code 3. A body that cannot
// be parsed outranks the status, as with the 502 page. For an unknown code such as 12345 the
// module decides: data gives 10099, no module gives 99999.
TEST(ClientMapping, Table) {
  // Small differences between rows matter. An empty body with status 200 succeeds, but one of
  // three spaces is a parse failure. A code must be a whole JSON number, so "0" and 1.5 both fail.
  // Without msg the text comes from message for en and from message_i18n for zh.
  const MappingCase cases[] = {
      {"empty 200", Answer::Json(""), "", "en", true, 0, 0, "", ""},
      {"null body", Answer::Json("null"), "", "en", true, 0, 0, "", ""},
      {"code 0 with data", Answer::Json(R"({"code":0,"data":{"a":1}})"), "", "en", true, 0, 0, "", ""},
      {"member names any case", Answer::Json(R"({"CODE":0,"Msg":"m"})"), "", "en", true, 0, 0, "", ""},
      {"empty 500", Answer::Json("", 500), "", "en", false, 99999, 7, "service_error",
       R"({"api_code":0,"api_msg":"","http_status":500})"},
      {"html 502", Answer::Text("<html>bad gateway</html>", 502), "", "en", false, 99999, 7, "", ""},
      {"401 with code", Answer::Json(R"({"code":60001,"msg":"x"})", 401), "", "en", false, 60099, 3, "auth_failed",
       R"({"api_code":60001,"api_msg":"x","http_status":401})"},
      {"403", Answer::Json(R"({"code":0})", 403), "", "en", false, 99999, 4, "permission_denied",
       R"({"api_code":0,"api_msg":"","http_status":403})"},
      {"404", Answer::Json(R"({"msg":"nope"})", 404), "", "en", false, 99999, 7, "service_error",
       R"({"api_code":0,"api_msg":"nope","http_status":404})"},
      {"registry code", Answer::Code(20202, "gone"), "", "en", false, 20202, 5, "resource_not_found",
       R"({"api_code":20202,"api_msg":"gone"})"},
      {"unknown code, module data", Answer::Code(12345), "data", "en", false, 10099, 7, "",
       R"({"api_code":12345,"api_msg":""})"},
      {"unknown code, no module", Answer::Code(12345), "", "en", false, 99999, 7, "", ""},
      {"message fallback en", Answer::Json(R"({"code":5,"message":"a","message_i18n":"b"})"), "", "en", false, 99999,
       7, "", R"({"api_code":5,"api_msg":"a"})"},
      {"message fallback zh", Answer::Json(R"({"code":5,"message":"a","message_i18n":"b"})"), "", "zh", false, 99999,
       7, "", R"({"api_code":5,"api_msg":"b"})"},
      {"blank body", Answer::Json("   "), "", "en", false, 99999, 7, "", ""},
      {"list body", Answer::Json("[1]"), "", "en", false, 99999, 7, "", ""},
      {"text code", Answer::Json(R"({"code":"0"})"), "", "en", false, 99999, 7, "", ""},
      {"fractional code", Answer::Json(R"({"code":1.5})"), "", "en", false, 99999, 7, "", ""},
      {"gzip-able json body", WithContentType(Answer::Json(R"({"code":0,"msg":")" + std::string(4000, 'x') + "\"}"),
                                              "application/json"),
       "", "en", true, 0, 0, "", ""},
  };
  fake::FakePlatform fp;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The platform is shared by all rows, so the previous rule and request count must go before
    // the next answer is set; otherwise the count of 1 below would not hold.
    fp.Reset();
    fp.On("GET", "/api/x", c.answer);
    ClientRig rig(fp.BaseURL());
    // The language has to be set before the call, since the session is read through the rig's
    // callback.
    rig.session.lang = c.lang;
    auto r = rig.client->Do(WithModule({}, c.module), "GET", "/api/x");
    // The error text may be read just when there is an error, hence the condition inside the
    // message. A wrong outcome ends the test here, before the checks below touch a missing error.
    ASSERT_EQ(r.has_value(), c.ok) << (r ? "" : r.error().Error());
    EXPECT_EQ(fp.Count("GET", "/api/x"), 1u);
    // A successful result holds no error, so the remaining checks do not apply.
    if (c.ok) continue;
    EXPECT_EQ(r.error().CliCode(), c.cli_code);
    EXPECT_EQ(r.error().ExitCode(), c.exit_code);
    if (!c.type.empty()) {
      EXPECT_EQ(r.error().entry.type, c.type);
    }
    if (!c.details.empty()) {
      // Comparing the whole text also catches additional members: http_status appears for HTTP
      // failures but must be absent when a code in a 200 answer caused the failure.
      EXPECT_EQ(jsonv::Write(r.error().data), c.details);
    }
  }
}

TEST(ClientMapping, UnknownCodeKeepsItsAPICode) {
  fake::FakePlatform fp;
  fp.On("GET", "/x", Answer::Code(12345));
  ClientRig rig(fp.BaseURL());
  auto r = rig.client->Do(WithModule({}, "data"), "GET", "/x");
  ASSERT_FALSE(r);
  // The code shown to the user is a fallback that depends on the module, but the entry keeps the
  // platform's own 12345 in both cases, so the cause can still be found.
  EXPECT_EQ(r.error().entry.api_code, 12345);
  auto r2 = rig.client->Do({}, "GET", "/x");
  ASSERT_FALSE(r2);
  EXPECT_EQ(r2.error().entry.api_code, 12345);
  EXPECT_EQ(r2.error().CliCode(), 99999);
}

TEST(ClientMapping, NonJSONBodyCarriesReasonAndWholePage) {
  fake::FakePlatform fp;
  fp.On("GET", "/x", Answer::Text("<html>bad gateway</html>", 502));
  ClientRig rig(fp.BaseURL());
  // Retries are allowed on purpose: the single request counted below then proves that this kind of
  // failure is final, not that retries were off.
  auto r = rig.client->Do({}, "GET", "/x", {WithIdempotent(true)});
  ASSERT_FALSE(r);
  const std::string& err = r.error().data.get("error")->as_string();
  EXPECT_TRUE(err.starts_with("parse response: unmarshal response JSON: ")) << err;
  // The reason comes first and the received page follows in parentheses, so the message shows what
  // the server really sent.
  EXPECT_NE(err.find("(body: <html>bad gateway</html>)"), std::string::npos) << err;
  EXPECT_EQ(fp.Count("GET", "/x"), 1u) << "a parse failure is not retried";
  EXPECT_TRUE(rig.waits.empty());
}

TEST(ClientMapping, SkipCodeCheckReturnsTheAnswerButNotHTTPFailures) {
  fake::FakePlatform fp;
  fp.On("GET", "/seven", Answer::Code(7, "seven"));
  fp.On("GET", "/missing", Answer::Code(7, "seven"));
  // This rule has the same method and path as the one before it and must take precedence, because
  // the check at the end expects its status 404.
  fp.AddRule({"GET", "/missing", {}, {Answer::Json(R"({"code":7})", 404)}});
  ClientRig rig(fp.BaseURL());
  // Code 7 would normally be an error. With the option the answer is returned as it came, and the
  // caller has to look at IsSuccess, which is still false.
  auto r = rig.client->Do({}, "GET", "/seven", {WithSkipCodeCheck()});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Code, 7);
  EXPECT_EQ(r->Msg, "seven");
  EXPECT_FALSE(r->IsSuccess());
  // The option covers the code in the body alone; an HTTP failure still ends in an error.
  auto r2 = rig.client->Do({}, "GET", "/missing", {WithSkipCodeCheck()});
  ASSERT_FALSE(r2);
  EXPECT_EQ(r2.error().data.get("http_status")->as_int(), 404);
}

TEST(ClientMapping, DecodersLeaveTargetsAloneWithoutData) {
  fake::FakePlatform fp;
  fp.On("GET", "/empty", Answer::Json(""));
  fp.On("GET", "/null", Answer::Json(R"({"code":0,"data":null,"extra":3})"));
  fp.On("GET", "/data", Answer::Json(R"({"code":0,"data":{"k":"v"},"time":"t1"})"));
  ClientRig rig(fp.BaseURL());
  // A value that is easy to recognise, so that any write by a decoder shows.
  jsonv::Value keep("unchanged");
  auto r = rig.client->Do({}, "GET", "/empty");
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->Data.has_value());
  // With no body there is nothing to decode. Both decoders report success and leave the target as
  // it was, so callers must not take success as proof that data arrived.
  EXPECT_TRUE(r->UnmarshalData(keep));
  EXPECT_TRUE(r->Unmarshal(keep));
  EXPECT_EQ(keep, jsonv::Value("unchanged"));

  r = rig.client->Do({}, "GET", "/null");
  ASSERT_TRUE(r);
  // A null data member counts as no data: the target keeps its old value instead of becoming null.
  EXPECT_TRUE(r->UnmarshalData(keep));
  EXPECT_EQ(keep, jsonv::Value("unchanged"));
  jsonv::Value whole;
  // Unmarshal decodes the whole answer, not just data, so members outside the usual envelope such
  // as extra can be reached.
  ASSERT_TRUE(r->Unmarshal(whole));
  EXPECT_EQ(whole.get("extra")->number(), 3);

  r = rig.client->Do({}, "GET", "/data");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Time, "t1");
  // Once data is present the old value of the target is replaced.
  ASSERT_TRUE(r->UnmarshalData(keep));
  EXPECT_EQ(keep.get("k")->as_string(), "v");
}

}  // namespace
}  // namespace client
