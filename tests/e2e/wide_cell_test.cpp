// One record named with 2 MiB among 10,000 short ones: the list tables write
// the long name whole and pad every other row to the width of its own
// column, so the output stays about the size of the answer (padding each row
// to the long name would write 21 GB).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "data_session.h"
#include "project_fixture.h"

namespace {

using testing::StartsWith;

constexpr size_t kLongName = size_t{2} << 20;
constexpr int kShortRecords = 10000;

// `n` records made by `record(i)`, the long one (`record(-1)`) in the middle.
template <typename Fn>
std::string Records(Fn record) {
  std::string out;
  for (int i = 0; i < kShortRecords; ++i) {
    if (i == kShortRecords / 2) out += record(-1) + ",";
    out += record(i) + (i + 1 < kShortRecords ? "," : "");
  }
  return out;
}

// Every record is drawn, the long name whole on its line, the short record's
// line as the short names alone make it, and the whole within a few MB.
void ExpectSmallTable(const testsupport::RunResult& r, const std::string& short_line) {
  ASSERT_EQ(r.exit_code, 0) << r.err.substr(0, 2000);
  EXPECT_LT(r.out.size(), size_t{4} << 20);
  EXPECT_GT(std::count(r.out.begin(), r.out.end(), '\n'), kShortRecords);
  // Searched for rather than matched: a failure shows the start of the output only.
  EXPECT_NE(r.out.find("|" + std::string(kLongName, 'N') + " |"), std::string::npos) << r.out.substr(0, 2000);
  EXPECT_NE(r.out.find("\n" + short_line + "\n"), std::string::npos) << r.out.substr(0, 2000);
}

TEST(WideCell, DataFindPadsToTheShortNames) {
  testsupport::VornEnv env;
  fake::FakePlatform fp;
  datatest::WriteSession(env, fp, "/Files/a");
  const std::string records = Records([](int i) {
    const std::string name = i < 0 ? std::string(kLongName, 'N') : "f" + std::to_string(i) + ".fq";
    return R"({"name":")" + name + R"(","menuPath":"/Files/a/","fileSize":7,"createTime":"2024-01-02 03:04:05"})";
  });
  fp.On("POST", datatest::kMetaQuery,
        fake::Answer::Json(R"({"code":0,"data":{"total":10001,"records":[)" + records + "]}}"));
  auto r = env.Run({"data", "find", "--output", "table"});
  ExpectSmallTable(r, "|f42.fq   |/Files/a/ |7B   |2024-01-02 03:04:05 |-         |-  |-         |");
}

TEST(WideCell, ProjectLsPadsToTheShortNames) {
  projecttest::Session s;
  s.Config();
  const std::string records = Records([](int i) {
    const std::string name = i < 0 ? std::string(kLongName, 'N') : "Project " + std::to_string(i);
    const std::string code = i < 0 ? "PL" : "P" + std::to_string(i);
    return R"({"id":")" + code + R"(","code":")" + code + R"(","name":")" + name + R"(","zone":"yq"})";
  });
  s.fp.On("GET", "/api/project/vornProject/userPageProjects",
          fake::Answer::Json(projecttest::Ok(R"({"total":10001,"records":[)" + records + "]}")));
  s.fp.On("POST", "/api/task/vornTask/getProjectTaskStatistics", fake::Answer::Json(projecttest::Ok("{}")));
  s.fp.On("POST", "/api/billing/vornBillingProject/listRecord_body", fake::Answer::Json(projecttest::Ok("[]")));
  auto r = s.Run({"project", "ls"});
  EXPECT_THAT(r.out, StartsWith("\nProject list (region QOZ-Center, total 10001)\n"));
  ExpectSmallTable(r, "|P42        |Project 42   |0      |              |false   |        |");
}

}  // namespace
