// The size of an upload source past 4 GiB, as the check before the upload
// and the body that sends it count it (a sparse file: nothing is written).
// On Windows the C runtime's stat counted sizes in 32 bits.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client/body_file.h"
#include "platform/path_text.h"
#include "support/temp_dir.h"
#include "transfer/uploader.h"

namespace {

TEST(LocalSource, SizePastFourGibibytes) {
  constexpr int64_t kSize = (int64_t{5} << 30) + 3;
  testsupport::TempDir dir;
  const std::string path = dir.Write("大.bin", "");
  std::filesystem::resize_file(platform::Utf8Path(path), kSize);
  auto source = transfer::CheckLocalSource(path, "folder: ");
  ASSERT_TRUE(source);
  EXPECT_EQ(source->size, kSize);
  EXPECT_EQ(source->name, "大.bin");
  auto body = client::BodyFile::Open(path, kSize);
  ASSERT_TRUE(body) << body.error();
  EXPECT_EQ(body->size(), kSize);
}

}  // namespace
