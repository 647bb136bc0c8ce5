// Looking up what stands at a path and what a folder holds, also 300
// characters deep and under names in other letters than ASCII (on Windows
// the narrow C runtime calls failed on both).
#include "platform/path_lookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/local_files.h"
#include "support/temp_dir.h"

namespace {

// Builds a path of nested folders under a temporary folder, then checks what the platform lookups
// report there through the file system itself. Each test makes the chain with MakeDirectories
// before it puts files in it. One test reads kind, size or error code for single paths, the other
// collects the names a folder listing hands to a callback.
class PathLookup : public testsupport::TempDirTest {
 protected:
  // 22 folders of 13 characters (two of them Chinese) below the folder.
  std::string Deep() const {
    std::string rel = "deep";
    // Counting from 10 to 31 keeps each number at two digits, so each step adds the same 17 bytes
    // of UTF-8 and the relative part comes to 4 + 22 * 17 = 378 bytes.
    for (int i = 10; i < 32; ++i) rel += "/folder-" + std::to_string(i) + "-样本";
    return Path(rel);
  }
};

TEST_F(PathLookup, WhatStandsAtAPath) {
  const std::string deep = Deep();
  ASSERT_GT(deep.size(), 300u);
  ASSERT_TRUE(platform::MakeDirectories(deep, 0700));
  // 70000 does not fit in 16 bits: a size cut to that width would come back as 4464.
  ASSERT_TRUE(platform::WriteWholeFile(deep + "/样本 1.fq", std::string(70000, 'x'), 0600));
  Write("empty.txt", "");
  struct Case {
    std::string path;
    int error;  // 0: found
    bool folder;
    int64_t size;
  } cases[] = {
      {deep + "/样本 1.fq", 0, false, 70000},
      {deep, 0, true, 0},
      {Path("empty.txt"), 0, false, 0},
      {deep + "/missing", ENOENT, false, 0},
      {Path("missing/deeper"), ENOENT, false, 0},
      {"", ENOENT, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto info = platform::PathInfoOf(c.path);
    if (c.error != 0) {
      ASSERT_FALSE(info);
      EXPECT_EQ(info.error(), c.error);
      continue;
    }
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(info->folder, c.folder);
    // The size of a folder is left unchecked, so the 0 in its row is only a filler.
    if (!c.folder) {
      EXPECT_EQ(info->size, c.size);
    }
  }
}

TEST_F(PathLookup, EachNameOfAFolder) {
  const std::string deep = Deep();
  ASSERT_TRUE(platform::MakeDirectories(deep + "/sub", 0700));
  for (const char* name : {"a.txt", "样本.txt", ".hidden"}) {
    ASSERT_TRUE(platform::WriteWholeFile(deep + "/" + name, "x", 0600));
  }
  std::vector<std::string> names;
  ASSERT_TRUE(platform::ForEachName(deep, [&](const std::string& name) { names.push_back(name); }));
  // A listing has no promised order, so the names are sorted by byte: '.' comes before the
  // letters, and the UTF-8 lead byte of the Chinese name comes after them.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "a.txt", "sub", "样本.txt"}));

  names.clear();
  ASSERT_TRUE(platform::ForEachName(deep + "/sub", [&](const std::string& name) { names.push_back(name); }));
  EXPECT_EQ(names, std::vector<std::string>{});

  auto missing = platform::ForEachName(Path("missing"), [&](const std::string& name) { names.push_back(name); });
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), ENOENT);
  // The list was still empty from the call before, so this shows the callback did not run for the
  // missing folder.
  EXPECT_EQ(names, std::vector<std::string>{});
}

}  // namespace
