#include <gtest/gtest.h>

#include <set>
#include <string>

#include "cmd/root.h"
#include "codes/own_rows.h"
#include "schema/handle.h"

namespace {

void CollectPaths(const cli::Command& c, std::set<std::string>& out) {
  out.insert(schema::CommandPathKey(c.CommandPath()));
  for (const auto& child : c.Commands()) CollectPaths(*child, out);
}

// The commands that own error rows are commands of the tree: a path that is
// none would leave the command it meant owning no row at all.
TEST(OwnRows, EveryOwnerIsACommandOfTheTree) {
  std::set<std::string> paths;
  CollectPaths(*cmd::BuildRoot(), paths);
  ASSERT_TRUE(paths.contains("data rm"));
  for (std::string_view command : codes::CommandsOwningRows()) {
    EXPECT_TRUE(paths.contains(std::string(command))) << command;
  }
}

}  // namespace
