// The export file writer: open, every write and the close are reported.
#include "params/export_file.h"

#include <gtest/gtest.h>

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

  // A device that refuses every byte: the write is reported, not lost.
  if (std::filesystem::exists("/dev/full")) {
    auto full = params::WriteExportFile("/dev/full", "x");
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error(), "write /dev/full: no space left on device");
  }
}

TEST(ExportFile, CellsStayOnOneLine) {
  EXPECT_EQ(params::ExportCell("a\tb\r\nc\nd"), "a b  c d");
  EXPECT_EQ(params::ExportCell("镜像"), "镜像");
}

}  // namespace
