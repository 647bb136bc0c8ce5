// The export file writer: open, every write and the close are reported, and
// a failed write leaves the file that was there as it was.
#include "params/export_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace {

TEST(ExportFile, WritesAndReportsFailures) {
  testsupport::TempDir dir;
  const std::string path = (dir.path() / "out.tsv").string();
  ASSERT_TRUE(params::WriteExportFile(path, "old text that is longer\n"));
  ASSERT_TRUE(params::WriteExportFile(path, "a\tb\n"));
  EXPECT_EQ(testsupport::ReadFile(path), "a\tb\n");  // emptied first

  auto missing = params::WriteExportFile((dir.path() / "no" / "out.tsv").string(), "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "open " + (dir.path() / "no" / "out.tsv").string() + ": no such file or directory");

  // A device is refused as it stands, before any byte goes to it.
  if (std::filesystem::exists("/dev/full")) {
    auto full = params::WriteExportFile("/dev/full", "x");
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error(), "/dev/full is not a regular file");
  }

  // A write that fails (here past the file-size limit) is reported, not lost.
  struct rlimit old_limit {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old_limit;
  small.rlim_cur = 4;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  auto too_big = params::WriteExportFile(path, "more than four bytes\n");
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  ASSERT_FALSE(too_big);
  EXPECT_EQ(too_big.error(), "write temporary copy of " + path + ": file too large");
  // ... and the file written before stays whole, alone in its folder.
  EXPECT_EQ(testsupport::ReadFile(path), "a\tb\n");
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.path().filename() != "no";
  EXPECT_EQ(entries, 1u);
}

TEST(ExportFile, CellsStayOnOneLine) {
  EXPECT_EQ(params::ExportCell("a\tb\r\nc\nd"), "a b  c d");
  EXPECT_EQ(params::ExportCell("镜像"), "镜像");
}

}  // namespace
