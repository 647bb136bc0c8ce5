// The checks of a download batch that need no platform: the path list and
// the FastQ/BAM name test.
#include "transfer/download_check.h"

#include <gtest/gtest.h>

namespace {

TEST(DownloadCheck, SplitDownloadPaths) {
  struct Case {
    const char* text;
    std::vector<std::string> want;
  } cases[] = {
      {"", {}},
      {" , ,", {}},
      {"/Files/a", {"/Files/a"}},
      {" /Files/a ,,/Files/b\t, /Files/a", {"/Files/a", "/Files/b", "/Files/a"}},
      {"/Files/my file.txt", {"/Files/my file.txt"}},
      {"\u3000/Files/a\u3000,/Files/b", {"/Files/a", "/Files/b"}},  // full-width blanks
  };
  for (const auto& c : cases) EXPECT_EQ(transfer::SplitDownloadPaths(c.text), c.want) << c.text;
}

TEST(DownloadCheck, IsFastqOrBamFile) {
  struct Case {
    const char* name;
    bool want;
  } cases[] = {
      {"s.fastq", true},  {"s.FASTQ.GZ", true},       {"s.Fq", true},     {"s.fq.gz", true},
      {"s.BAM", true},    {"s.fastq.gz.md5", false},  {"s.bam.bai", false}, {"fastq", false},
      {"s.fqz", false},   {"s.sam", false},           {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(transfer::IsFastqOrBamFile(c.name), c.want) << c.name;
}

}  // namespace
