/*
 * Checks the removal of a SQLite database together with its -wal and -shm companions, in a
 * temporary folder of the test's own. The call returns its failures as messages, so an empty list
 * means success, even when a companion was absent. Something that is not a regular file stays in
 * place and is reported, and the other files still go.
 */
#include "history/fsutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dir_test.h"

namespace {

namespace fs = std::filesystem;

class RemoveDBFilesTest : public history_test::DirTest {};

TEST_F(RemoveDBFilesTest, RemovesTheFileAndItsCompanions) {
  const std::string db = Path("history.db");
  for (const char* suffix : {"", "-wal", "-shm"}) std::ofstream(db + suffix) << "x";
  EXPECT_TRUE(history::RemoveDBFiles(db).empty());
  for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_FALSE(fs::exists(db + suffix)) << suffix;
}

TEST_F(RemoveDBFilesTest, MissingFilesAreNoFailure) {
  const std::string db = Path("history.db");
  std::ofstream(db) << "x";
  EXPECT_TRUE(history::RemoveDBFiles(db).empty());
  EXPECT_FALSE(fs::exists(db));
}

TEST_F(RemoveDBFilesTest, AFolderOfThatNameStaysAndIsReported) {
  const std::string db = Path("history.db");
  fs::create_directories(db + "-wal");
  std::ofstream(db) << "x";
  auto failures = history::RemoveDBFiles(db);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0], db + "-wal is not a regular file; left in place");
  EXPECT_TRUE(fs::is_directory(db + "-wal"));
  EXPECT_FALSE(fs::exists(db));
}

TEST_F(RemoveDBFilesTest, ALinkIsNotFollowed) {
  const std::string db = Path("history.db");
  const std::string target = Path("elsewhere.db");
  std::ofstream(target) << "keep";
  fs::create_symlink(target, db);
  // The link counts as the one failure; the file it points to must survive.
  auto failures = history::RemoveDBFiles(db);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_TRUE(fs::exists(target));
}

}  // namespace
