/*
 * Checks the path arithmetic behind remote paths: changing directory, cleaning a path, and
 * splitting it into parent and last name, using text alone.
 */
#include <gtest/gtest.h>

#include "data/path.h"

namespace {

struct CdCase {
  const char* current;
  const char* target;
  const char* want;
};

// An empty current directory counts as /Files. Backslashes separate parts, but a leading one does
// not make the target absolute: "\x" from /Files/a gives /Files/a/x.
TEST(CdLike, Table) {
  const CdCase cases[] = {
      {"", "", "/Files"},
      {"/Files/a/", "", "/Files/a"},
      {"", "x", "/Files/x"},
      {"/Files/a", "../b", "/Files/b"},
      {"/Files", "../..", "/"},
      {"/Files/a", "/Files//b/./c/", "/Files/b/c"},
      {"/Files/a", "\\x", "/Files/a/x"},
      {"/Files/a", "\\x\\y", "/Files/a/x/y"},
      {"/Files", "\\Files\\x", "/Files/Files/x"},
      {"/Files/a/b", "./x/../y/", "/Files/a/b/y"},
      {"/Files", "/", "/"},
      {"rel", "x", "rel/x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(data::CdLike(c.current, c.target), c.want) << c.current << " + " << c.target;
  }
}

// A relative path keeps the ".." steps it can't resolve, while an absolute one stops at "/". A
// path that cancels out, such as "a/..", becomes "/".
TEST(CleanPath, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"a/../..", ".."}, {"../a", "../a"}, {"", "/"},        {"a/..", "/"},      {"/..", "/"},
      {"//a//b/", "/a/b"}, {"a\\b", "a/b"}, {"../../x", "../../x"}, {"/a/./b/../c", "/a/c"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(data::CleanPath(in), want) << in;
}

// A name directly under the top has an empty parent, not "/".
TEST(SplitParentBasename, Table) {
  EXPECT_EQ(data::SplitParentBasename("/Files"), std::make_pair(std::string(), std::string("Files")));
  EXPECT_EQ(data::SplitParentBasename("/Files/a/b"), std::make_pair(std::string("/Files/a"), std::string("b")));
  EXPECT_EQ(data::SplitParentBasename("x"), std::make_pair(std::string(), std::string("x")));
  EXPECT_EQ(data::SplitParentBasename(""), std::make_pair(std::string(), std::string()));
}

}  // namespace
