#include "codes/names.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "codes/cli_error.h"
#include "support/vorn_process.h"

namespace {

// The codes that are raised without a row of their own (the system row under
// their number).
const std::set<int> kRowless = {codes::kInvalidInput,
                                codes::kDownloadMountUnavailable,
                                codes::kDownloadItemToolSystemFolder,
                                codes::kDownloadEmptyCommand,
                                codes::kDataCwdFailed,
                                codes::kHistoryLimitWithPage,
                                codes::kHistoryBadStatus};

TEST(CodeNames, RowlessCodesHaveNoRow) {
  for (int code : kRowless) EXPECT_EQ(codes::FindByCliCode(code), nullptr) << code;
}

#ifndef _WIN32  // the source tree is not at hand where the Windows build runs
// Every name in names.h stands for its own number, and every number other
// than the system row's is a registry row's CLI code unless it is known to
// have none. A second name for
// a number is written as `= kOther` (an alias), never with the number again.
TEST(CodeNames, EachNumberIsNamedOnce) {
  std::ifstream in(testsupport::TestsDir() + "/../src/codes/names.h");
  ASSERT_TRUE(in) << "names.h not found";
  std::stringstream text;
  text << in.rdbuf();
  const std::string header = text.str();

  const std::regex def(R"(inline constexpr int (k\w+) = (\w+);)");
  std::map<int, std::string> by_value;
  std::set<std::string> names;
  int numbered = 0;
  for (auto it = std::sregex_iterator(header.begin(), header.end(), def); it != std::sregex_iterator(); ++it) {
    const std::string name = (*it)[1], value = (*it)[2];
    EXPECT_TRUE(names.insert(name).second) << name << " defined twice";
    if (value.front() == 'k') {
      EXPECT_TRUE(names.count(value)) << name << " aliases " << value << ", which is not defined above it";
      continue;
    }
    const int code = std::stoi(value);
    ++numbered;
    auto [prev, fresh] = by_value.emplace(code, name);
    EXPECT_TRUE(fresh) << name << " and " << prev->second << " both stand for " << code;
    if (code != codes::kSystemError && !kRowless.count(code)) {
      EXPECT_NE(codes::FindByCliCode(code), nullptr) << name << " = " << code << " has no row";
    }
  }
  EXPECT_GT(numbered, 100);
}
#endif

}  // namespace
