#include "task/resource.h"

#include <gtest/gtest.h>

namespace task {
namespace {

TEST(ParseResourceFlag, Table) {
  struct Case {
    std::string spec;
    std::string model;  // "" when the text fails
    std::string type;
  } cases[] = {
      {"vf=32g,num_proc=8", "8c 32g", "6"},
      {"num_proc=8,vf=32", "8c 32g", "6"},          // the g comes from the model text
      {"vf=32gg,num_proc=8", "8c 32gg", "6"},       // only one g goes
      {"vf=32G,num_proc=8", "8c 32Gg", "6"},        // never a capital
      {" vf=32g , num_proc=8 ", "8c 32g", "6"},     // blanks around pieces go
      {"num_proc=4,vf=32g,num_proc=8", "8c 32g", "6"},  // a later key wins
      {"vf=32g,num_proc=8,gpu=", "8c 32g", "6"},    // an empty gpu is a CPU machine
      {"vf=32g,num_proc=8,gpu=L4", "L4*1 8c 32g", "7"},
      {"vf=32g,,num_proc=8,junk,x=1", "8c 32g", "6"},  // empty, "="-less and unknown pieces skipped
      {"vf=a=b,num_proc=8", "8c a=bg", "6"},        // split at the first "="
      {"vf=g,num_proc=8", "", ""},                  // nothing left of the size
      {"vf=32g", "", ""},
      {"num_proc=8", "", ""},
      {"vf =32g,num_proc=8", "", ""},               // blanks around "=" stay part of the key
      {"vf= 32g,num_proc=8", "8c  32g", "6"},       // ... and of the value
      {"   ", "", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    auto got = ParseResourceFlag(c.spec);
    if (c.model.empty()) {
      ASSERT_FALSE(got.has_value()) << c.spec;
      EXPECT_EQ(got.error(), "-l 参数缺少 num_proc 或 vf") << c.spec;
      continue;
    }
    ASSERT_TRUE(got.has_value()) << c.spec;
    EXPECT_EQ(got->model, c.model) << c.spec;
    EXPECT_EQ(got->resource_type, c.type) << c.spec;
  }
}

}  // namespace
}  // namespace task
