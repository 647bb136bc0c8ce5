// Numbers beyond the largest double (1e400, -1e400) in an answer: in members
// the command never reads they fail nothing, whichever way the answer is
// read (records handed out as read, the answer read whole again after a
// repeated name, the library reader after a number nearer to zero than the
// smallest double); read into a field, they fail by that field's own rule.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "data_session.h"
#include "project_fixture.h"

namespace {

using ::testing::HasSubstr;

struct Path {
  const char* what;
  const char* extra;  // at the end of the answer's top object
};
const Path kPaths[] = {
    {"records handed out", ""},
    {"read whole", R"(,"zz":0,"zz":1)"},
    {"library reader", R"(,"zz":1e-400)"},
};

constexpr const char* kProjects = "/api/project/vornProject/userPageProjects";

// `project ls` against one page of `records`; the other two calls answer
// nothing.
testsupport::RunResult ProjectLs(const std::string& records, const std::string& extra) {
  projecttest::Session s;
  s.Config();
  s.fp.On("GET", kProjects,
          fake::Answer::Json(R"({"code":0,"msg":"ok","ignored":{"a":1e400,"b":-1e400},"data":{"total":1,"records":[)" +
                             records + "]}" + extra + "}"));
  s.fp.On("POST", "/api/task/vornTask/getProjectTaskStatistics", fake::Answer::Json(projecttest::Ok("{}")));
  s.fp.On("POST", "/api/billing/vornBillingProject/listRecord_body", fake::Answer::Json(projecttest::Ok("[]")));
  return s.Run({"project", "ls", "--output", "json"});
}

// `data ls` against one page of `records`.
testsupport::RunResult DataLs(const std::string& records, const std::string& extra) {
  testsupport::VornEnv env;
  fake::FakePlatform fp;
  datatest::WriteSession(env, fp, "/Files");
  fp.On("POST", datatest::kMetaQuery,
        fake::Answer::Json(R"({"code":0,"data":{"total":1,"more":-1e400,"records":[)" + records +
                           R"(]},"ignored":[1e400,{"b":-1e400}])" + extra + "}"));
  return env.Run({"data", "ls", "--output", "json"});
}

TEST(NumberRange, DataLsIgnoresThemInMembersItNeverReads) {
  for (const Path& p : kPaths) {
    SCOPED_TRACE(p.what);
    auto r = DataLs(R"({"searchName":"a.fq","dataType":0,"fileSize":"12","big":1e400,"small":-1e400})", p.extra);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const jsonv::Value out = datatest::Json(r.out);
    const jsonv::Value* items = out.get("data") ? out.get("data")->get("items") : nullptr;
    ASSERT_TRUE(items != nullptr) << r.out;
    EXPECT_EQ(jsonv::Write(*items), R"([{"is_directory":false,"name":"a.fq"}])");
  }
}

TEST(NumberRange, DataLsRefusesOneReadAsTheFileSize) {
  for (const Path& p : kPaths) {
    SCOPED_TRACE(p.what);
    auto r = DataLs(R"({"searchName":"a.fq","dataType":0,"fileSize":1e400})", p.extra);
    EXPECT_EQ(r.exit_code, 7) << r.out << r.err;
    const jsonv::Value out = datatest::Json(r.out);
    const jsonv::Value* e = out.get("error");
    ASSERT_TRUE(e != nullptr && e->is_object()) << r.out;
    EXPECT_EQ(e->get("detail")->get("business_code")->number(), 10305) << r.out;
    EXPECT_THAT(r.out, HasSubstr(R"(field fileSize: integer \"1e400\" out of range)"));
  }
}

TEST(NumberRange, ProjectLsIgnoresThemInMembersItNeverReads) {
  for (const Path& p : kPaths) {
    SCOPED_TRACE(p.what);
    auto r = ProjectLs(R"({"code":"P1","name":"Alpha","zone":"yq","quota":1e400,"used":-1e400})", p.extra);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const jsonv::Value data = projecttest::Data(r.out);
    ASSERT_TRUE(data.get("projects") != nullptr) << r.out;
    const auto& rows = data.get("projects")->as_array();
    ASSERT_EQ(rows.size(), 1u) << r.out;
    EXPECT_EQ(rows[0].get("project_id")->as_string(), "P1");
  }
}

TEST(NumberRange, ProjectLsRefusesOneReadAsTheStatus) {
  for (const Path& p : kPaths) {
    SCOPED_TRACE(p.what);
    auto r = ProjectLs(R"({"code":"P1","name":"Alpha","status":-1e400})", p.extra);
    EXPECT_EQ(r.exit_code, 7) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr("unmarshal project list: cannot unmarshal number into field status of type int"));
  }
}

}  // namespace
