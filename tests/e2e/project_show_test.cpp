/*
 * Runs "project current" and "project detail" against a fake server and checks the requests they
 * send, their exit codes and what they print. A test creates a Session, writes its config with
 * Config, registers answers on s.fp and only then calls Run, because the command reads both while
 * it runs. Both commands get the project from the same detail call; "project current" follows it
 * with a statistics call that needs the zone from the detail. The failure tables feed one broken
 * answer per case, and the two commands map some of the same faults to different exit and business
 * codes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "project_fixture.h"
#include "support/regex_matchers.h"

namespace {

using projecttest::Data;
using projecttest::Ok;
using projecttest::Q;
using testing::HasSubstr;

constexpr const char* kDetail = "/api/project/vornProject/getDetailByCode";
constexpr const char* kStats = "/api/task/vornTask/getProjectTaskStatistics";

// The zone bj differs from the session's region yq on purpose, so a request that mixes up the two
// is caught. The blanks around X1 must be gone from the output, type 4 is expected as RVQ, and
// balance 100 against arrearsThreshold 200 as is_arrears true. numClicks appears in neither
// command's expected output.
constexpr const char* kFullDetail = R"({"code":"P1","name":"Alpha","zone":"bj","status":2,"type":4,"enabled":true,
  "foreignCode":"  X1 ","createTime":"2026-01-01 10:00:00","createBy":"ann",
  "projectExtra":{"as3d":1,"initTime":"t0","storageQuota":"10G","numClicks":"5"},
  "projectLeader":{"user":{"username":"lead"},"role":{"code":"project:leader","name":"Leader"}},
  "currentDomainUser":{"role":{"code":"project:manager","name":"Manager"}},
  "billingProject":{"billing":{"name":"G1","balance":"100","arrearsThreshold":"200"}}})";

// The project code P1 comes from the config, as no flag names it. The extra word at the end of the
// arguments must not make the command fail.
TEST(ProjectCurrent, RequestsAndOutput) {
  projecttest::Session s;
  s.Config();
  s.fp.On("GET", kDetail, fake::Answer::Json(Ok(kFullDetail)));
  // The count arrives as the text "4" under the project's code, and the output must hold it as the
  // number 4.
  s.fp.On("POST", kStats, fake::Answer::Json(Ok(R"({"P1":{"error":"4"}})")));
  auto r = s.Run({"project", "current", "--output", "json", "ignored-word"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  auto d = s.fp.Requests(kDetail);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(Q(d[0], "code"), "P1");
  EXPECT_EQ(d[0].Header("X-Zone"), "yq");
  EXPECT_EQ(d[0].Header("X-Domain-Code"), "P1");
  auto st = s.fp.Requests(kStats);
  ASSERT_EQ(st.size(), 1u);
  // The body takes its zone from the detail answer, so the detail call has to finish before this
  // one is sent.
  EXPECT_EQ(st[0].body, R"({"projectIds":["P1"],"zone":"bj"})");
  EXPECT_EQ(st[0].Header("X-Zone"), "yq");  // the current region's, not the project's
  // The whole data object is compared as text, so an added, missing or renamed field fails too.
  // The role is expected as manager, in lower case, where "project detail" prints the role's name,
  // Manager.
  EXPECT_EQ(jsonv::Write(Data(r.out)),
            R"({"billing_group":"G1","current_project":"P1","failed_task_count":4,"is_arrears":true,)"
            R"("project_name":"Alpha","region":"Beijing","user_role":"manager"})");
  EXPECT_THAT(r.out, HasSubstr(R"("message": "success")"));

  // The second run reuses the registered answers. It comes after the request counts above, which
  // expect exactly one call per path.
  auto t = s.Run({"project", "current"});
  ASSERT_EQ(t.exit_code, 0);
  EXPECT_THAT(t.out, testsupport::ContainsRegex("\\|Current Project +\\| +P1 \\|"));
  EXPECT_THAT(t.out, testsupport::ContainsRegex("\\|Failed Tasks +\\| +4 \\|"));
  EXPECT_THAT(t.out, testsupport::ContainsRegex("\\|Arrears +\\| +true \\|"));
  // The table of this command has no header row, unlike the one "project detail" prints.
  EXPECT_THAT(t.out, testing::Not(HasSubstr("KEY")));
}

// A count that can't be had never fails the command: it exits with 0 and reports 0 failed tasks.
// Text that is no number is explained on stderr, but only under --debug; an answer that lacks the
// project's code, as the P2 row does, counts as 0 without a line.
TEST(ProjectCurrent, CountFailuresAndDebugLine) {
  struct Case {
    const char* stats;
    bool debug;
    const char* want_count;
    bool want_line;
  } cases[] = {
      {R"({"P1":{"error":"abc"}})", true, "0", true},
      {R"({"P2":{"error":"4"}})", true, "0", false},
      {R"({"P1":{"error":"abc"}})", false, "0", false},
  };
  for (const auto& c : cases) {
    projecttest::Session s;
    s.Config();
    s.fp.On("GET", kDetail, fake::Answer::Json(Ok(R"({"code":"P1","name":"A"})")));
    s.fp.On("POST", kStats, fake::Answer::Json(Ok(c.stats)));
    std::vector<std::string> args = {"project", "current", "--output", "json"};
    if (c.debug) args.push_back("--debug");
    auto r = s.Run(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(jsonv::Write(*Data(r.out).get("failed_task_count")), c.want_count);
    // Comparing the search result with want_line checks both ways: the line must be there when
    // wanted and absent otherwise.
    EXPECT_EQ(r.err.find("[debug] failed to fetch task statistics: parse failed task count \"abc\"") !=
                  std::string::npos,
              c.want_line)
        << r.err;
  }
}

// An empty answer, an empty code, HTTP 404 and a message saying the project does not exist all end
// as 41303 with exit code 5. Other detail failures give 41101 with exit code 1, the cause
// following the prefix "failed to get project detail: ". An empty current project is 41102 with
// exit code 2.
TEST(ProjectCurrent, Failures) {
  struct Case {
    const char* name;
    fake::Answer answer;
    std::string extra_config;
    int exit_code;
    // Each piece must occur somewhere in stdout; their order is not checked.
    std::vector<std::string> want;
  } cases[] = {
      {"empty data", fake::Answer::Json(R"({"code":0})"), "", 5,
       {R"("business_code": 41303)", R"("error": "project not found or no access")", R"("code": "P1")"}},
      {"empty code", fake::Answer::Json(Ok(R"({"code":""})")), "", 5, {R"("business_code": 41303)"}},
      {"http 404", fake::Answer::Json(R"({"code":404,"msg":"gone"})", 404), "", 5, {R"("business_code": 41303)"}},
      {"message says 项目不存在", fake::Answer::Json(R"({"code":123456,"msg":"项目不存在"})"), "", 5,
       {R"("business_code": 41303)"}},
      {"other answer code", fake::Answer::Json(R"({"code":123456,"msg":"busy"})"), "", 1,
       {R"("business_code": 41101)", R"("error": "failed to get project detail: )"}},
      {"undecodable status", fake::Answer::Json(Ok(R"({"code":"P1","status":"1"})")), "", 1,
       {R"("business_code": 41101)", "failed to get project detail: ", "unmarshal project detail: "}},
      {"no current project", fake::Answer::Json(Ok("{}")), "current_project: \"\"\n", 2,
       {R"("business_code": 41102)"}},
  };
  for (const auto& c : cases) {
    projecttest::Session s;
    s.Config(c.extra_config);
    s.fp.On("GET", kDetail, c.answer);
    // The statistics call gets a good answer in every case, so a failure can only stem from the
    // detail or the config.
    s.fp.On("POST", kStats, fake::Answer::Json(Ok("{}")));
    auto r = s.Run({"project", "current", "--output", "json"});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name << r.out;
    for (const auto& w : c.want) EXPECT_THAT(r.out, HasSubstr(w)) << c.name;
  }
  projecttest::Session s;
  // Without a login the command stops with exit code 3; no answer is registered for this session.
  s.Config("", false);
  auto r = s.Run({"project", "current", "--output", "json"});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_THAT(r.out, HasSubstr(R"("business_code": 41104)"));
}

TEST(ProjectDetail, OutputAndCodeFlag) {
  projecttest::Session s;
  s.Config("", false);  // no login check: the request goes out without a token
  s.fp.On("GET", kDetail, fake::Answer::Json(Ok(kFullDetail)));
  auto r = s.Run({"project", "detail", "--code", " P7 ", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  auto d = s.fp.Requests(kDetail);
  ASSERT_EQ(d.size(), 1u);
  // The flag's value is sent as typed, blanks included, although foreignCode is trimmed on output.
  EXPECT_EQ(Q(d[0], "code"), " P7 ");
  EXPECT_FALSE(d[0].HasHeader("X-Access-Token"));
  // The code shown is P1 from the answer, not the P7 that was asked for. as3d 1 becomes is_3d
  // true, and bj becomes the region name Beijing.
  EXPECT_EQ(jsonv::Write(Data(r.out)),
            R"({"balance":"100","billing_group":"G1","code":"P1","create_by":"ann","create_time":"2026-01-01 10:00:00",)"
            R"("enabled":true,"foreign_code":"X1","init_time":"t0","is_3d":true,"is_arrears":true,"leader":"lead",)"
            R"("leader_role":"Leader","name":"Alpha","region":"Beijing","status":2,"storage_quota":"10G","type":"RVQ",)"
            R"("user_role":"Manager"})");
  auto t = s.Run({"project", "detail"});
  ASSERT_EQ(t.exit_code, 0);
  // Requests pile up over the runs of a session, so index 1 is the second run's call. With no
  // --code it falls back to the config's P1.
  EXPECT_EQ(Q(s.fp.Requests(kDetail).at(1), "code"), "P1");
  EXPECT_THAT(t.out, HasSubstr("KEY"));
  EXPECT_THAT(t.out, testsupport::ContainsRegex("\\|type +\\| +RVQ \\|"));
}

// Not-found answers match those of "project current", but a field of the wrong type exits with 7
// and 99999 here, not with 1 and 41101. An unknown answer code also exits with 7, and the server's
// text is kept in api_msg; a 401 exits with 3.
TEST(ProjectDetail, Failures) {
  struct Case {
    const char* name;
    fake::Answer answer;
    int exit_code;
    std::vector<std::string> want;
  } cases[] = {
      {"null data", fake::Answer::Json(Ok("null")), 5, {R"("business_code": 41303)", R"("code": "P1")"}},
      {"http 404", fake::Answer::Json("{}", 404), 5, {R"("business_code": 41303)"}},
      {"Not Found message", fake::Answer::Json(R"({"code":123456,"msg":"Project Not Found"})"), 5,
       {R"("business_code": 41303)"}},
      {"status as text", fake::Answer::Json(Ok(R"({"code":"P1","status":"2"})")), 7,
       {R"("business_code": 99999)", R"("error": "unmarshal project detail: )"}},
      {"fraction for an integer", fake::Answer::Json(Ok(R"({"code":"P1","type":1.5})")), 7,
       {"unmarshal project detail: "}},
      {"other answer code passed on", fake::Answer::Json(R"({"code":123456,"msg":"busy"})"), 7,
       {R"("business_code": 40099)", R"("api_msg": "busy")"}},
      {"unauthorised", fake::Answer::Json(R"({"code":401})", 401), 3, {R"("business_code": 60099)"}},
  };
  for (const auto& c : cases) {
    projecttest::Session s;
    s.Config();
    s.fp.On("GET", kDetail, c.answer);
    auto r = s.Run({"project", "detail", "--output", "json"});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name << r.out;
    for (const auto& w : c.want) EXPECT_THAT(r.out, HasSubstr(w)) << c.name;
  }
  // With neither --code nor a current project there is nothing to ask for, and the command ends
  // with exit code 2.
  projecttest::Session s;
  s.Config("current_project: \"\"\n");
  auto r = s.Run({"project", "detail", "--output", "json"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_THAT(r.out, HasSubstr("no project code provided and no current project set"));
}

}  // namespace
