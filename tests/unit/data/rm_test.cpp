// The deletion's path list.
#include <gtest/gtest.h>

#include "data/rm.h"

namespace {

TEST(ResolveRmPaths, CommasBlanksAndOrder) {
  struct Case {
    const char* cwd;
    const char* arg;
    std::vector<std::string> want;
  } cases[] = {
      {"/Files/x", "a.txt,/Files/b.txt", {"/Files/x/a.txt", "/Files/b.txt"}},
      {"/Files/x", "a.txt, b.txt", {"/Files/x/a.txt", "/Files/x/ b.txt"}},
      {"/Files/x", "a.txt,", {"/Files/x/a.txt"}},
      {"/Files/x", ",,a,,", {"/Files/x/a"}},
      {"/Files/x", "a,a", {"/Files/x/a", "/Files/x/a"}},
      {"/Files/x", "../y/", {"/Files/y"}},
      {"", "a", {"/Files/a"}},
      {"/Files/x", "", {}},
      {"/Files/x", ",", {}},
      {"/Files/x", ",,,", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(data::ResolveRmPaths(c.cwd, c.arg), c.want) << c.arg;
}

}  // namespace
