/*
 * Checks how a metadata record is read from JSON text and written back. Decoding goes through
 * Decode, which starts from a fresh record; the failure test calls UnmarshalJSON itself so that it
 * can reuse one record. Encoding goes through ToJSON and jsonv::Write and is compared as text, so
 * the order of the members counts as well as their values.
 */
#include <gtest/gtest.h>

#include "data/record.h"
#include "jsonv/json.h"

namespace {

// Uses EXPECT, not ASSERT, because ASSERT cannot return from a function with a result. After a
// failed decode the caller still gets a record and its own checks run too.
data::MetaQueryRecord Decode(const char* json) {
  data::MetaQueryRecord r;
  auto ok = r.UnmarshalJSON(json);
  EXPECT_TRUE(ok) << (ok ? "" : ok.error());
  return r;
}

// An empty Name is filled from menuName, then searchName, then the last element of menuPath, and
// an empty text counts as absent. Trailing separators of either kind are skipped, so
// "/Files/run1/" gives "run1"; a path of separators alone gives one backslash.
TEST(MetaQueryRecord, NameFillInOrder) {
  struct Case {
    const char* json;
    const char* name;
  } cases[] = {
      {R"({"name":"n","menuName":"m","searchName":"s"})", "n"},
      {R"({"menuName":"m","searchName":"s","menuPath":"/Files/p"})", "m"},
      {R"({"name":"","menuName":"","searchName":"s.txt"})", "s.txt"},
      {R"({"menuPath":"/Files/run1/"})", "run1"},
      {R"({"menuPath":"C:\\dir\\sub\\"})", "sub"},
      {R"({"menuPath":"//"})", "\\"},
      {R"({})", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.json).Name, c.name) << c.json;
}

TEST(MetaQueryRecord, TolerantTypesAndKeys) {
  auto r = Decode(R"({"id":"1","dataType":"1","fileSize":"2048.9","sequence":12,"q30":"93.1",
                     "refrenece":"hg38","MENUPATH":"/Files","unknown":{"x":1},"creator":null,
                     "operateAuth":"2","miravResepSwitch":"on"})");
  EXPECT_EQ(r.ID, "1");
  EXPECT_EQ(r.DataType.value, 1);
  EXPECT_EQ(r.FileSize.value, 2048);
  EXPECT_EQ(r.Sequence.value, "12");
  EXPECT_EQ(r.Q30, "93.1");
  EXPECT_EQ(r.Refrenece, "hg38");
  EXPECT_EQ(r.MenuPath, "/Files");  // case-insensitive member match
  EXPECT_EQ(r.OperateAuth, "2");
  EXPECT_EQ(r.MiravResepSwitch, "on");
  EXPECT_EQ(r.Creator, "");
}

// In the first input the valid id precedes the bad fileSize, so "keep" survives only if fields are
// stored after the whole text has decoded.
TEST(MetaQueryRecord, ErrorsLeaveTheRecordUnchanged) {
  data::MetaQueryRecord r;
  r.ID = "keep";
  auto bad_int = r.UnmarshalJSON(R"({"id":"x","fileSize":"big"})");
  ASSERT_FALSE(bad_int);
  EXPECT_NE(bad_int.error().find("cannot parse \"big\" as integer"), std::string::npos);
  auto bad_text = r.UnmarshalJSON(R"({"id":5})");
  ASSERT_FALSE(bad_text);
  EXPECT_EQ(bad_text.error(), "cannot unmarshal number into field id of type string");
  EXPECT_FALSE(r.UnmarshalJSON("[1]"));
  EXPECT_FALSE(r.UnmarshalJSON("{"));
  EXPECT_EQ(r.ID, "keep");
}

TEST(MetaQueryRecord, EncodingWritesAlwaysFieldsAndOmitsEmptyOnes) {
  data::MetaQueryRecord r;
  EXPECT_EQ(jsonv::Write(r.ToJSON()),
            R"({"id":"","parentId":"","name":"","menuName":"","searchName":"","dataType":0,"fileSize":0,)"
            R"("createTime":"","creator":"","path":"","menuPath":"","systemType":""})");
  r.Sequence = "3";
  r.OperateAuth = "1";
  r.SampleID = "E1";
  r.FileSize = 5;
  std::string s = jsonv::Write(r.ToJSON());
  EXPECT_NE(s.find(R"("fileSize":5)"), std::string::npos);
  // Sequence was set before SampleID, yet sampleId is written first: the order is fixed by the
  // encoder, not by assignment.
  EXPECT_NE(s.find(R"("systemType":"","sampleId":"E1","sequence":"3","operateAuth":"1"})"), std::string::npos) << s;
}

TEST(MetaQueryRecord, RoundTripKeepsAllFields) {
  const char* full =
      R"({"id":"i","parentId":"p","metadataParentId":"mp","name":"n","menuName":"mn","searchName":"sn",)"
      R"("dataType":1,"fileSize":10,"createTime":"t","creator":"c","path":"pa","menuPath":"/m","systemType":"1",)"
      R"("sequence":"s","q20":"q","writePermission":"w","operateAuth":"0"})";
  auto r = Decode(full);
  data::MetaQueryRecord back;
  ASSERT_TRUE(back.UnmarshalJSON(jsonv::Write(r.ToJSON())));
  EXPECT_EQ(back, r);
  // Equal bytes need the members of the input to stand in the encoder's order; keep that order
  // when adding one.
  EXPECT_EQ(jsonv::Write(r.ToJSON()), full);
}

}  // namespace
