#include "platform/keyed_hash.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <unordered_set>

namespace {

TEST(KeyedHash, SameBytesSameHashWithinTheProcess) {
  EXPECT_EQ(platform::KeyedHash("样本.fastq"), platform::KeyedHash(std::string("样本.fastq")));
  EXPECT_EQ(platform::KeyedHash(uint64_t{42}), platform::KeyedHash(uint64_t{42}));
  EXPECT_EQ(platform::KeyedTextHash()(std::string_view("a")), platform::KeyedTextHash()(std::string("a")));
}

TEST(KeyedHash, EveryLengthAndByteCounts) {
  // Names that differ only in their length or in one byte of the tail that
  // fills no whole word must not meet.
  std::set<uint64_t> seen;
  std::string s;
  for (int len = 0; len < 40; ++len) {
    EXPECT_TRUE(seen.insert(platform::KeyedHash(s)).second) << len;
    s.push_back('\0');
  }
  for (int i = 0; i < 256; ++i) {
    std::string t = "abcdefghi";
    t[8] = static_cast<char>(i);
    EXPECT_TRUE(seen.insert(platform::KeyedHash(t)).second) << i;
  }
}

TEST(KeyedHash, NumbersThatShareABucketUnderTheIdentityHashSpreadOut) {
  // Multiples of a bucket count all land in bucket 0 of an identity hash.
  std::unordered_set<uint64_t, platform::KeyedIntHash> ids;
  for (uint64_t k = 0; k < 40000; ++k) ids.insert(k * 42043);
  size_t longest = 0;
  for (size_t b = 0; b < ids.bucket_count(); ++b) longest = std::max(longest, ids.bucket_size(b));
  EXPECT_LT(longest, 16u);
}

}  // namespace
