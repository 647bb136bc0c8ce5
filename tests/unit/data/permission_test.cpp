// Read and write permission of a record.
#include <gtest/gtest.h>

#include "data/permission.h"
#include "jsonv/json.h"

namespace {

// One set of texts serves both directions; Read and Write place it in the matching fields of a
// record.
struct Flags {
  std::string can, auth, perm, operate;
};

data::MetaQueryRecord Read(const Flags& f) {
  data::MetaQueryRecord r;
  r.CanRead = f.can;
  r.ReadAuth = f.auth;
  r.ReadPermission = f.perm;
  r.OperateAuth = f.operate;
  return r;
}
// operate goes into the same OperateAuth field as in Read, as that field has no separate version
// for writing.
data::MetaQueryRecord Write(const Flags& f) {
  data::MetaQueryRecord r;
  r.CanWrite = f.can;
  r.WriteAuth = f.auth;
  r.WritePermission = f.perm;
  r.OperateAuth = f.operate;
  return r;
}

// Words are matched whole and untrimmed, in any case. "off" and "f" don't count as false here,
// although the cross-region switch does accept "off".
TEST(IsFalseish, ExactWordsInAnyCase) {
  for (const char* v : {"0", "n", "N", "no", "No", "NO", "false", "FALSE", "fAlSe"}) EXPECT_TRUE(data::IsFalseish(v)) << v;
  for (const char* v : {"", "f", "off", " no", "no ", "00", "1", "yes", "true", "nope"}) {
    EXPECT_FALSE(data::IsFalseish(v)) << "[" << v << "]";
  }
}

// One false word in any of the three flags is enough to refuse, whatever the others say.
// operateAuth refuses when it reads as an integer of 0 or less, so "+0" and "-1" refuse, while
// "abc", "-" and " 0" are no integers and allow.
TEST(Permission, ReadAndWriteTables) {
  struct Case {
    Flags flags;
    const char* reason;  // nullptr: allowed; "flag" or "operateAuth"
  } cases[] = {
      {{"", "", "", ""}, nullptr},
      {{"1", "yes", "true", "1"}, nullptr},
      {{"No", "", "", ""}, "flag"},
      {{"1", "false", "", ""}, "flag"},
      {{"1", "", "0", ""}, "flag"},
      {{"1", "", "", "0"}, "operateAuth"},
      {{"1", "", "", "-1"}, "operateAuth"},
      {{"1", "", "", "+0"}, "operateAuth"},
      {{"1", "", "", "-0"}, "operateAuth"},
      {{"", "", "", "abc"}, nullptr},
      {{"", "", "", " 1"}, nullptr},
      {{"", "", "", " 0"}, nullptr},  // not an integer: allows
      {{"", "", "", "2"}, nullptr},
      {{"", "", "", "-"}, nullptr},
      // A false flag is reported before operateAuth.
      {{"n", "", "", "0"}, "flag"},
  };
  for (const auto& c : cases) {
    std::string label = c.flags.can + "|" + c.flags.auth + "|" + c.flags.perm + "|" + c.flags.operate;
    for (bool write : {false, true}) {
      // Different codes for the two directions show that the error carries the code passed in.
      auto r = write ? data::CheckWritePermission(Write(c.flags), 10705) : data::CheckReadPermission(Read(c.flags), 10603);
      if (!c.reason) {
        EXPECT_TRUE(r) << label;
        continue;
      }
      ASSERT_FALSE(r) << label;
      EXPECT_EQ(r.error().CliCode(), write ? 10705 : 10603);
      // The suffix tells a refusal by operateAuth from one by a flag, so for "n" with "0" its
      // absence proves which check came first.
      std::string want = std::string("no ") + (write ? "write" : "read") + " permission" +
                         (std::string(c.reason) == "operateAuth" ? " (operateAuth)" : "");
      EXPECT_EQ(jsonv::Write(r.error().data), R"({"error":")" + want + R"("})") << label;
    }
  }
}

// Each flag affects its own direction, while OperateAuth blocks both. The record is reset between
// the parts so that an earlier flag can't cause a later refusal.
TEST(Permission, ReadAndWriteFlagsAreSeparate) {
  data::MetaQueryRecord r;
  r.CanWrite = "false";
  EXPECT_TRUE(data::CheckReadPermission(r, 1));
  EXPECT_FALSE(data::CheckWritePermission(r, 1));
  r = {};
  r.ReadAuth = "0";
  EXPECT_FALSE(data::CheckReadPermission(r, 1));
  EXPECT_TRUE(data::CheckWritePermission(r, 1));
  r = {};
  r.OperateAuth = "-1";
  EXPECT_FALSE(data::CheckReadPermission(r, 1));
  EXPECT_FALSE(data::CheckWritePermission(r, 1));
}

}  // namespace
