/*
 * Checks the client of the ruzivar HTTP service: the helpers that read loosely typed JSON values,
 * and then whole calls against a local fake server. A test registers an answer with On, makes the
 * call and inspects the recorded request. The client judges an answer by its HTTP status, then by
 * whether it is a JSON object, then by its ret value, and only then reads the data. Failures come
 * back as text naming the call or its path.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "jsonv/json.h"
#include "support/fake_platform.h"
#include "terminal/ruzivar_client.h"

namespace {

using fake::Answer;
using terminal::RuzivarClient;

// The parse result is dereferenced unchecked, so the text must be valid JSON.
jsonv::Value J(const std::string& text) { return *jsonv::Parse(text); }

class RuzivarClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
      ::unsetenv(v);
    }
    // The extra slashes and blanks are there for the client to strip; a later test expects the
    // header value "vorn-test" without them.
    rc.BaseURL = fp.BaseURL() + "///";
    rc.ClientApp = " vorn-test ";
  }
  fake::FakePlatform fp;
  RuzivarClient rc;
};

// Whole numbers print without a fraction while they fit a signed 64-bit integer.
// 9223372036854775807 does not: as a double it rounds up to 2^63, one past the range, and keeps
// its float form, while -2^63 is exact and prints in full. Map keys are sorted, so {"b":1,"a":2}
// gives "map[a:2 b:1]".
TEST(RuzivarValues, AnyString) {
  struct Case {
    std::string json;
    std::string want;
  } cases[] = {
      {"null", ""},          {"\"  a b \"", "a b"}, {"42", "42"},          {"-42", "-42"},
      {"42.0", "42"},        {"1.5", "1.5"},        {"1500000.5", "1.5000005e+06"},
      {"0.00001", "1e-05"},  {"true", "true"},      {"[1,\"x\"]", "[1 x]"}, {"{\"b\":1,\"a\":2}", "map[a:2 b:1]"},
      // Whole numbers beyond the signed 64-bit range keep their float form.
      {"1e20", "1e+20"},     {"1e21", "1e+21"},     {"9.5e18", "9.5e+18"}, {"-9.5e18", "-9.5e+18"}, {"-9223372036854775808", "-9223372036854775808"},
      {"9223372036854775807", "9.223372036854776e+18"},
  };
  for (const auto& c : cases) EXPECT_EQ(terminal::AnyString(J(c.json)), c.want) << c.json;
  EXPECT_EQ(terminal::AnyString(nullptr), "");
}

TEST(RuzivarValues, FirstNonEmpty) {
  EXPECT_EQ(terminal::FirstNonEmpty({"", "  ", " x ", "y"}), "x");
  EXPECT_EQ(terminal::FirstNonEmpty({"", " "}), "");
}

// An id given as a string must consist of digits and keeps its leading zeros, as "00123" shows.
// One given as a number must be whole, above zero and within the signed 64-bit range: 9.2e18 is
// written out in full, while 9.5e18 yields the empty string.
TEST(RuzivarValues, NumericID) {
  struct Case {
    std::string json;
    std::string want;
  } cases[] = {
      {"\"user_123\"", ""}, {"\"12a\"", ""},  {"\"-5\"", ""},  {"0", ""},     {"12.5", ""},       {"true", ""},
      {"\"00123\"", "00123"}, {"\" 77 \"", "77"}, {"123", "123"}, {"123.0", "123"}, {"-3", ""}, {"null", ""},
      {"{}", ""}, {"\"\"", ""}, {"1e21", ""}, {"9.5e18", ""}, {"9.2e18", "9200000000000000000"},
  };
  for (const auto& c : cases) {
    jsonv::Value v = J(c.json);
    EXPECT_EQ(terminal::RuzivarNumericID(&v), c.want) << c.json;
  }
}

// Zero counts as success both as a number and as the string "0", and so does an empty string.
// Unlike the other helpers this one does not trim, so " 0" is a failure; JSON null and a null
// pointer are failures too.
TEST(RuzivarValues, RetOK) {
  struct Case {
    std::string json;
    bool ok;
  } cases[] = {
      {"0", true},      {"0.0", true},    {"\"0\"", true},  {"\"\"", true},   {"null", false},
      {"1", false},     {"\"1\"", false}, {"false", false}, {"\"ok\"", false}, {"\" 0\"", false},
  };
  for (const auto& c : cases) {
    jsonv::Value v = J(c.json);
    EXPECT_EQ(terminal::RuzivarRetOK(&v), c.ok) << c.json;
  }
  EXPECT_FALSE(terminal::RuzivarRetOK(nullptr));
}

// Fields are looked for at the top level and inside data. Here user_id comes from data because
// only data has it, while third_user_id is in both and the top-level one wins. An id such as
// "user_5" is treated as missing because it is not numeric.
TEST(RuzivarValues, IdentityPrefersTopLevelThirdUserFields) {
  auto m = J(R"({"third_user_id":"top","data":{"user_id":"991","third_user_id":"inner","third_user_name":"n"}})");
  auto id = terminal::RuzivarUserIdentityFromResponse(&m.as_object());
  ASSERT_TRUE(id) << id.error();
  EXPECT_EQ(id->UserID, "991");
  EXPECT_EQ(id->ThirdUserID, "top");
  EXPECT_EQ(id->ThirdUserName, "n");
  auto missing = J(R"({"user_id":"user_5"})");
  EXPECT_EQ(terminal::RuzivarUserIdentityFromResponse(&missing.as_object()).error(),
            "ruzivar get_user_id: missing numeric user_id");
  EXPECT_EQ(terminal::RuzivarUserIdentityFromResponse(nullptr).error(), "ruzivar get_user_id: empty response");
}

// An absent ret is shown as "<nil>" and fails the call. A blank msg is replaced by "request
// rejected", while any other msg is passed on with its own blanks, as " busy " shows.
TEST_F(RuzivarClientTest, RetValuesDecideSuccess) {
  struct Case {
    std::string body;
    std::string error;  // "" for success
  } cases[] = {
      {R"({"ret":0,"data":{}})", ""},
      {R"({"ret":"","data":{}})", ""},
      {R"({"data":{}})", "ruzivar POST /chat_svr/intelligent_analysis_get_workspace_status failed (ret=<nil>): request rejected"},
      {R"({"ret":1,"msg":"  "})", "ruzivar POST /chat_svr/intelligent_analysis_get_workspace_status failed (ret=1): request rejected"},
      {R"({"ret":"ok","msg":" busy "})", "ruzivar POST /chat_svr/intelligent_analysis_get_workspace_status failed (ret=ok):  busy "},
      {R"({"ret":false})", "ruzivar POST /chat_svr/intelligent_analysis_get_workspace_status failed (ret=false): request rejected"},
      {R"([1])", "ruzivar POST /chat_svr/intelligent_analysis_get_workspace_status: invalid JSON: cannot decode array into an object"},
  };
  for (const auto& c : cases) {
    fp.Reset();
    fp.On("POST", "/chat_svr/intelligent_analysis_get_workspace_status", Answer::Json(c.body));
    auto r = rc.WorkspaceStatus("tok", "7", "t1");
    if (c.error.empty()) {
      EXPECT_TRUE(r) << c.body << ": " << r.error();
    } else {
      ASSERT_FALSE(r) << c.body;
      EXPECT_EQ(r.error(), c.error);
    }
  }
}

// The body is not valid JSON either, yet the error reports the status, which shows that the status
// is judged before the body is parsed.
TEST_F(RuzivarClientTest, HTTPFailureShowsStatusAndFirst400Bytes) {
  std::string body(1000, 'x');
  body.replace(0, 1, "{");
  fp.On("POST", "/chat_svr/get_user_id", Answer::Text(body, 502, "text/plain"));
  auto r = rc.FetchUserIdentity("", "abc");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "ruzivar POST /chat_svr/get_user_id HTTP 502: " + body.substr(0, 400));
}

// The body is well-formed JSON, so only its size, past kMaxRuzivarAnswerBytes, can make the call
// fail.
TEST_F(RuzivarClientTest, OversizedAnswerIsInvalidJSON) {
  std::string big = R"({"ret":0,"pad":")" + std::string(terminal::kMaxRuzivarAnswerBytes, 'a') + "\"}";
  fp.On("POST", "/chat_svr/get_user_id", Answer::Json(big));
  auto r = rc.FetchUserIdentity("", "abc");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("ruzivar POST /chat_svr/get_user_id: invalid JSON: ")) << r.error();
}

TEST_F(RuzivarClientTest, TransportFailureNamesPath) {
  // Normally nothing listens on port 1, so the connection is refused. Only the start of the error
  // is compared, as the rest is the transport's own wording.
  rc.BaseURL = "http://127.0.0.1:1";
  auto r = rc.FetchUserIdentity("t", "");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("ruzivar POST /chat_svr/get_user_id: ")) << r.error();
}

// A CR LF pair inside a value would end the header early and let the rest be read as further
// headers or a second request. The value is checked before anything is sent, so the fake records
// no request.
TEST_F(RuzivarClientTest, HeaderValueThatWouldSplitTheRequestIsNotSent) {
  fp.On("POST", "/chat_svr/get_user_id", Answer::Json(R"({"ret":0})"));
  rc.ClientApp = "vorn\r\n\r\nGET /smuggled HTTP/1.1\r\nX-Pad: x";
  auto r = rc.FetchUserIdentity("t", "");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "ruzivar POST /chat_svr/get_user_id: invalid header field value for \"X-Client-App\"");
  EXPECT_TRUE(fp.Requests().empty());
}

TEST_F(RuzivarClientTest, ListResourcesRequestAndAnswer) {
  fp.On("POST", "/chat_svr/intelligent_analysis_get_resource_cfg",
        Answer::Json(R"({"ret":0,"data":[{"id":3,"model_value":"m","label":"L"},"skip",{"value":" v "}]})"));
  auto r = rc.ListResources(" tok ", "", "p1", "  ");
  ASSERT_TRUE(r) << r.error();
  // Three entries give two options, because "skip" is not an object and is passed over.
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ((*r)[0], (terminal::ResourceOption{"3", "m", "L", ""}));
  EXPECT_EQ((*r)[1], (terminal::ResourceOption{"", "", "", "v"}));
  // Empty fields are left out, so "value" does not appear.
  EXPECT_EQ(jsonv::Write(terminal::ResourceOptionToJSON((*r)[0])), R"({"id":"3","model_value":"m","label":"L"})");

  auto req = fp.Requests().at(0);
  // This call sends the zone in the body and not as an x-zone header; the blank zone has become
  // "yq".
  EXPECT_EQ(req.body, R"({"project_id":"p1","resource_type":6,"search_type":2,"zone":"yq"})");
  EXPECT_EQ(req.Header("Content-Type"), "application/json");
  EXPECT_EQ(req.Header("X-Access-Token"), "tok");
  EXPECT_EQ(req.Header("X-Client-App"), "vorn-test");
  EXPECT_FALSE(req.HasHeader("x-zone"));
}

// With no user id the header goes out with an empty value instead of being dropped. HasHeader is
// checked too, as an empty value alone would not prove that the header was sent.
TEST_F(RuzivarClientTest, EmptyUserIDHeaderIsStillSent) {
  fake::FakePlatform raw(fake::Options::Raw());  // keeps headers without a value
  raw.On("POST", "/chat_svr/intelligent_analysis_get_workspace_status", Answer::Json(R"({"ret":0})"));
  rc.BaseURL = raw.BaseURL();
  ASSERT_TRUE(rc.WorkspaceStatus("", "", "t"));
  auto req = raw.Requests().at(0);
  EXPECT_TRUE(req.HasHeader("ruzivar-user-id"));
  EXPECT_EQ(req.Header("ruzivar-user-id"), "");
}

// Null data means an empty list and succeeds, while an object is an error that names the type
// found.
TEST_F(RuzivarClientTest, ListResourcesDataShapes) {
  fp.On("POST", "/chat_svr/intelligent_analysis_get_resource_cfg", Answer::Json(R"({"ret":0,"data":null})"));
  auto empty = rc.ListResources("t", "1", "p", "bj");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  fp.Reset();
  fp.On("POST", "/chat_svr/intelligent_analysis_get_resource_cfg", Answer::Json(R"({"ret":0,"data":{"a":1}})"));
  auto obj = rc.ListResources("t", "1", "p", "bj");
  ASSERT_FALSE(obj);
  EXPECT_EQ(obj.error(), "ruzivar get_resource_cfg: unexpected data type object");
}

TEST_F(RuzivarClientTest, StartWorkspaceFallsBackToKivuFields) {
  fp.On("POST", "/chat_svr/intelligent_analysis_start_workspace",
        Answer::Json(R"({"ret":"0","data":{"kivu_url":" http://h/x/ ","kivu_token":" k ","task_id":9,"status":"running"}})"));
  auto r = rc.StartWorkspace("t", "42", "p", "", "   ");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->URL, "http://h/x");
  EXPECT_EQ(r->Token, "k");
  EXPECT_EQ(r->TaskID, "9");
  EXPECT_EQ(r->Status, "running");
  auto req = fp.Requests().at(0);
  EXPECT_EQ(req.body, R"({"project_id":"p"})");
  EXPECT_EQ(req.Header("x-zone"), "yq");
  EXPECT_EQ(req.Header("ruzivar-user-id"), "42");
}

// Closing first calls start to learn the ids. When the answer lacks one, the call itself still
// succeeds and the reason is in the result's error field, so callers must check both levels.
TEST_F(RuzivarClientTest, CloseRunningWithoutWorkspaceIDSendsNoClose) {
  fp.On("POST", "/chat_svr/intelligent_analysis_start_workspace",
        Answer::Json(R"({"ret":0,"data":{"task_id":"t1","status":"pending"}})"));
  auto r = rc.CloseRunningWorkspace("t", "1", "p", "bj");
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->error);
  EXPECT_EQ(*r->error, "missing task_id/workspace_id for close (status=pending)");
  EXPECT_EQ(fp.Count("POST", "/chat_svr/intelligent_analysis_close_workspace"), 0u);
}

TEST_F(RuzivarClientTest, CloseRunningClosesWithStartIDs) {
  fp.On("POST", "/chat_svr/intelligent_analysis_start_workspace",
        Answer::Json(R"({"ret":0,"data":{"task_id":"t1","workspace_id":"w1"}})"));
  fp.On("POST", "/chat_svr/intelligent_analysis_close_workspace", Answer::Json(R"({"ret":0})"));
  auto r = rc.CloseRunningWorkspace("t", "1", "p", " bj ");
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->error);
  auto reqs = fp.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  // Both ids come from the start answer, since the caller passes neither.
  EXPECT_EQ(reqs[1].body, R"({"task_id":"t1","workspace_id":"w1"})");
  EXPECT_EQ(reqs[1].Header("x-zone"), "bj");
}

TEST_F(RuzivarClientTest, UserIdentityRequest) {
  // With token and sub both blank there is nothing to identify the user by, so the call fails
  // before any request is made.
  EXPECT_EQ(rc.FetchUserIdentity(" ", " ").error(), "ruzivar get_user_id: empty access token and sub");
  EXPECT_TRUE(fp.Requests().empty());
  fp.On("POST", "/chat_svr/get_user_id", Answer::Json(R"({"ret":0,"data":{"user_id":123}})"));
  auto id = rc.FetchUserIdentity("", " hash ");
  ASSERT_TRUE(id) << id.error();
  EXPECT_EQ(id->UserID, "123");
  auto req = fp.Requests().at(0);
  EXPECT_EQ(req.body, R"({"sub":"hash"})");
  // A blank token leaves its header out altogether, unlike the empty user id in WorkspaceStatus.
  EXPECT_FALSE(req.HasHeader("X-Access-Token"));
  EXPECT_FALSE(req.HasHeader("ruzivar-user-id"));
  EXPECT_FALSE(req.HasHeader("x-zone"));
}

}  // namespace
