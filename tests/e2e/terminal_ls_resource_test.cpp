/*
 * Runs the command that lists container sizes and checks its request, its three output forms and
 * its failures, along with the login check that it shares with open and close. The fake assistant
 * supplies the raw size list, and the tests compare how loosely typed entries come out as text
 * fields. Login, project and user id are settled before the service is asked, so those failures
 * need no scripted answer.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "terminal_fixture.h"

namespace {

using fake::AssistantCall;
using fake::AssistantOk;
using terminaltest::BusinessCode;
using terminaltest::DataJSON;
using terminaltest::Session;
using testing::HasSubstr;

TEST(TerminalAuth, EveryCommandNeedsALoginButSchemaDoesNot) {
  // The login check comes before the command's own work. Both ids are saved, so close would have a
  // container to close, yet the configuration must stay as it was.
  for (const char* command : {"ls_resource", "open", "close"}) {
    Session s;
    s.Config("terminal_task_id: t1\nterminal_workspace_id: w1\n", /*logged_in=*/false);
    const std::string before = s.env.ReadConfig();
    auto r = s.Run({"terminal", command});
    EXPECT_EQ(r.exit_code, 3) << command << ": " << r.out << r.err;
    EXPECT_EQ(r.out, "") << command;
    EXPECT_EQ(r.err,
              "Error: Not logged in: not logged in or token expired\nbusiness_code: 83002\n"
              "hint: Run vorn auth login first\n")
        << command;
    EXPECT_EQ(s.env.ReadConfig(), before) << command;

    // The same logged-out session is used again, so the schema is shown to need no token.
    auto schema = s.Run({"terminal", command, "--schema"});
    EXPECT_EQ(schema.exit_code, 0) << command << ": " << schema.err;
    EXPECT_THAT(schema.out, HasSubstr(std::string("\"command\": \"terminal ") + command + "\"")) << command;
  }
}

TEST(TerminalLsResource, NDJSONRecordsAndRequest) {
  Session s;
  // An empty user id makes the command take the id from the access token's claims, hence the 10304
  // below.
  s.Config("user_id: \"\"\n");
  // The bare 7 is not an object and is dropped without counting as a failure, so the summary says
  // 2 in total and 0 failed. The numeric id 2 becomes the text "2", and the missing label becomes
  // an empty string.
  s.fa.On(AssistantCall::ResourceCfg,
          AssistantOk(R"([{"id":"g1","model_value":"gpu-a10","label":"A10","value":"v1"},7,{"id":2,"model_value":"cpu"}])"));
  // The hidden flag and positional words change nothing.
  auto r = s.Run({"terminal", "ls-resource", "extra", "--resource_id", "zz", "--output", "ndjson"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  std::vector<std::string> lines;
  // Splits the output at each newline. Text after the last newline would not be collected, so the
  // count below also requires the closing record to end with one.
  for (size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1) {
    lines.push_back(r.out.substr(at, nl - at));
  }
  ASSERT_EQ(lines.size(), 3u) << r.out;
  // The entry's "value" member is left out of the records here, while the JSON form keeps it.
  EXPECT_THAT(lines[0], HasSubstr(R"("data":{"id":"g1","label":"A10","model_value":"gpu-a10"})"));
  EXPECT_THAT(lines[1], HasSubstr(R"("data":{"id":"2","label":"","model_value":"cpu"})"));
  EXPECT_EQ(lines[2], R"({"status":"end","summary":{"failed":0,"success":2,"total":2}})");

  auto calls = s.fa.Calls();
  ASSERT_EQ(calls.size(), 1u);
  // The zone is part of the body for this request, so the separate zone checked below stays unset,
  // unlike for start and close.
  EXPECT_EQ(calls[0].body, R"({"project_id":"P1234","resource_type":6,"search_type":2,"zone":"yq"})");
  EXPECT_EQ(calls[0].user_id, "10304");
  EXPECT_EQ(calls[0].access_token, terminaltest::kJWT);
  EXPECT_EQ(calls[0].zone, std::nullopt);
}

TEST(TerminalLsResource, WholeNumbersBeyondSixtyFourBits) {
  Session s;
  // Claims {"userId":1e21,"uid":7}: 1e21 is no 64-bit id, so uid gives it.
  s.Config("user_id: \"\"\n", true, "eyJhbGciOiJub25lIn0.eyJ1c2VySWQiOjFlMjEsInVpZCI6N30.sig");
  // The results are those of numbers held as doubles. 9223372036854775807 rounds up to 2^63, one
  // past the largest 64-bit integer, and is written with an exponent, as 9.5e18 is. The lowest
  // value, -2^63, is exact and 9.2e18 fits, so both are written as whole numbers.
  s.fa.On(AssistantCall::ResourceCfg,
          AssistantOk(R"([{"id":1e21,"model_value":1e21},{"id":9223372036854775807,"model_value":9.5e18},)"
                      R"({"id":-9223372036854775808,"model_value":9.2e18}])"));
  auto r = s.Run({"terminal", "ls_resource", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(DataJSON(r), R"([{"id":"1e+21","model_value":"1e+21"},)"
                         R"({"id":"9.223372036854776e+18","model_value":"9.5e+18"},)"
                         R"({"id":"-9223372036854775808","model_value":"9200000000000000000"}])");
  auto calls = s.fa.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].user_id, "7");
}

TEST(TerminalLsResource, OutputFormsOfTheList) {
  // The second entry has only an id. JSON then gives it an empty model_value and no label, and the
  // table leaves both cells blank.
  constexpr const char* kTwo = R"([{"id":"g1","model_value":"gpu-a10","label":"A10","value":"v1"},{"id":"c1"}])";
  struct Case {
    std::string name;
    std::string data;
    std::string format;
    // A null list and a list without objects are both an empty result, not an error.
    std::string want;  // the whole output (table, ndjson) or the data JSON (json)
  } cases[] = {
      {"null table", "null", "table", "（无可用容器规格）\n"},
      {"no objects table", "[1,\"x\"]", "table", "（无可用容器规格）\n"},
      {"null json", "null", "json", "[]"},
      {"json keeps value", kTwo, "json",
       R"([{"id":"g1","model_value":"gpu-a10","label":"A10","value":"v1"},{"id":"c1","model_value":""}])"},
      {"null ndjson", "null", "ndjson", "{\"status\":\"end\",\"summary\":{\"failed\":0,\"success\":0,\"total\":0}}\n"},
      {"table rows", kTwo, "table",
       "+---+--------+------+\n"
       "|ID |MODEL   |LABEL |\n"
       "+---+--------+------+\n"
       "|g1 |gpu-a10 |A10   |\n"
       "|c1 |        |      |\n"
       "+---+--------+------+\n"},
  };
  for (const auto& c : cases) {
    Session s;
    s.Config();
    s.fa.On(AssistantCall::ResourceCfg, AssistantOk(c.data));
    auto r = s.Run({"terminal", "ls_resource", "--output", c.format});
    ASSERT_EQ(r.exit_code, 0) << c.name << ": " << r.out << r.err;
    // The JSON form is compared by its data alone, because its envelope has members that this test
    // does not fix. The other two forms are compared whole.
    EXPECT_EQ(c.format == "json" ? DataJSON(r) : r.out, c.want) << c.name;
  }
}

TEST(TerminalLsResource, Failures) {
  // Rows with code 83001 fail on the service's answer; the others fail on the configuration with
  // exit code 2. A rejection that has no ret and no message is reported as "ret=<nil>" and
  // "request rejected".
  struct Case {
    std::string name;
    std::string extra;  // configuration lines
    std::string token;
    fake::Answer answer;
    int exit_code;
    long long code;
    std::string data;
  } cases[] = {
      {"object data", "", terminaltest::kJWT, AssistantOk(R"({"id":"g1"})"), 1, 83001,
       R"({"error":"ruzivar get_resource_cfg: unexpected data type object"})"},
      {"rejected", "", terminaltest::kJWT, fake::AssistantRejected("5", "bad"), 1, 83001,
       R"({"error":"ruzivar POST /chat_svr/intelligent_analysis_get_resource_cfg failed (ret=5): bad"})"},
      {"no ret", "", terminaltest::kJWT, fake::AssistantRejected(std::nullopt, ""), 1, 83001,
       R"({"error":"ruzivar POST /chat_svr/intelligent_analysis_get_resource_cfg failed (ret=<nil>): request rejected"})"},
      {"http failure", "", terminaltest::kJWT, fake::Answer::Text("down", 503, "text/plain"), 1, 83001,
       R"({"error":"ruzivar POST /chat_svr/intelligent_analysis_get_resource_cfg HTTP 503: down"})"},
      {"no project", "current_project: '  '\n", terminaltest::kJWT, AssistantOk(), 2, 83003, R"({"error":"current_project is empty"})"},
      {"token without id", "user_id: ''\n", "opaque-token", AssistantOk(), 2, 83011,
       R"j({"error":"ruzivar user_id unresolved (numeric id required, e.g. 10304)",)j"
       R"j("hint":"vorn config set user_id <numeric_id>  (JWT sub user_* is not valid for Ruzivar)"})j"},
  };
  for (const auto& c : cases) {
    Session s;
    // The token is passed per row because "opaque-token" carries no claims. With the user id blank
    // as well, there is nowhere left to take an id from.
    s.Config(c.extra, true, c.token);
    // In the other rows the answer only fills the field, since those runs must fail before a size
    // list is requested.
    if (c.code == 83001) s.fa.On(AssistantCall::ResourceCfg, c.answer);
    auto r = s.Run({"terminal", "ls_resource", "--output", "json"});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name << ": " << r.out << r.err;
    EXPECT_EQ(BusinessCode(r), c.code) << c.name;
    EXPECT_EQ(DataJSON(r), c.data) << c.name;
  }
}

}  // namespace
