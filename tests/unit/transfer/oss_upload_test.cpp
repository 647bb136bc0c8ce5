// The pieces of the direct object-store upload: the sample number and the
// object path of the registration, and the progress lines of a multipart put.
#include "transfer/oss_upload.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace {

TEST(OssUpload, SampleNumFromKey) {
  struct Case {
    const char* key;
    const char* want;
  } cases[] = {
      {"u/webUpload/2024/S01/", "S01"},
      {"u/webUpload/2024/S01", "S01"},
      {"webUpload/a/b/c/", "b"},
      {"u/webUpload/2024/", "VIRP1"},  // only one segment after it
      {"u/webUpload/webUpload/x/S9/", "x"},
      {"u/webUpload/2024//", ""},  // one trailing "/" ignored, the empty segment counts
      {"/x/y/", "VIRP1"},
      {"", "VIRP1"},
      {"a/WebUpload/2024/S01/", "VIRP1"},
  };
  for (const auto& c : cases) EXPECT_EQ(transfer::SampleNumFromKey(c.key, "P1"), c.want) << c.key;
}

TEST(OssUpload, ObjectPath) {
  transfer::ToolsToken t;
  t.prefix = "bkt";
  struct Case {
    const char* key;
    const char* want;
  } cases[] = {
      {"u/webUpload/2024/S01/a.fq", "bkt/u/webUpload/2024/S01/a.fq"},
      {"/x/y/a.fq", "bkt/x/y/a.fq"},
      {"//x/a.fq", "bkt//x/a.fq"},  // only one leading "/" goes
      {"a.fq", "bkt/a.fq"},
  };
  for (const auto& c : cases) EXPECT_EQ(transfer::ObjectPath(t, c.key), c.want) << c.key;
}

TEST(OssUpload, ProgressSteps) {
  struct Case {
    const char* name;
    int64_t total;
    std::vector<int64_t> consumed;
    std::vector<std::string> want;
  } cases[] = {
      {"steps of ten and the end", 100, {5, 9, 12, 19, 22, 100}, {"12", "22", "100"}},
      {"no total", 0, {0, 50}, {}},
      {"one hundred once", 100, {10, 99, 100, 100}, {"10", "99", "100"}},
      {"truncated", 1000, {99, 100, 209, 999, 1000}, {"10", "20", "99", "100"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    transfer::ProgressPrinter p("a.fq", [&](const std::string& line) { lines.push_back(line); });
    for (int64_t n : c.consumed) p(c.total, n);
    std::vector<std::string> want;
    for (const auto& pct : c.want) want.push_back("  [upload] a.fq: " + pct + "%\n");
    EXPECT_EQ(lines, want) << c.name;
  }
}

// Workers report at once: every step is printed once, in rising order.
TEST(OssUpload, ProgressFromSeveralWorkers) {
  std::mutex mu;
  std::vector<std::string> lines;
  transfer::ProgressPrinter p("m.bin", [&](const std::string& line) {
    std::lock_guard lock(mu);
    lines.push_back(line);
  });
  std::vector<std::thread> workers;
  for (int w = 0; w < 3; ++w) {
    workers.emplace_back([&p] {
      for (int64_t n = 0; n <= 1000; ++n) p(1000, n);
    });
  }
  for (auto& t : workers) t.join();
  std::vector<std::string> want;
  for (int pct = 10; pct <= 100; pct += 10) want.push_back("  [upload] m.bin: " + std::to_string(pct) + "%\n");
  EXPECT_EQ(lines, want);
}

}  // namespace
