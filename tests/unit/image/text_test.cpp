// The text rules of image listings and details.
#include "image/text.h"

#include <gtest/gtest.h>

#include <string>

#include "jsonv/json.h"

namespace {

// Runs the image text functions over tables of literal inputs and compares whole results, naming
// the input when one differs. Obj and Repeat only build inputs: text that isn't a JSON object is
// recorded as a failure and replaced by an empty object, so the test goes on. The tests share no
// state and can run in any order.
jsonv::Object Obj(const char* json) {
  auto v = jsonv::Parse(json);
  EXPECT_TRUE(v && v->is_object()) << json;
  return v && v->is_object() ? v->as_object() : jsonv::Object();
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(ImageText, UrlPieces) {
  struct Case {
    const char* in;
    const char* first_segment_cut;
    const char* tag_cut;
  } cases[] = {
      {"reg/lib/bwa", "lib/bwa", "reg/lib/bwa"},
      {"bwa", "bwa", "bwa"},
      {"", "", ""},
      {"Lib/Tools/BWA:0.7", "Tools/BWA:0.7", "Lib/Tools/BWA"},
      {"bwa:1.0", "bwa:1.0", "bwa"},
      // A registry port is no tag.
      {"host:5000/lib/x", "lib/x", "host:5000/lib/x"},
      {"host:5000/lib/x:2.1", "lib/x:2.1", "host:5000/lib/x"},
      {"a:b:c", "a:b:c", "a:b"},
  };
  // The first cut drops everything through the first slash; the second cuts at the last colon only
  // if no slash follows it, so "a:b:c" gives "a:b".
  for (const auto& c : cases) {
    EXPECT_EQ(image::StripFirstSegment(c.in), c.first_segment_cut) << c.in;
    EXPECT_EQ(image::StripLastTag(c.in), c.tag_cut) << c.in;
  }
}

// The limit is 100 characters: 101 become 97 plus three dots, which is 100 again.
TEST(ImageText, DescriptionCountsCharacters) {
  struct Case {
    std::string in;
    std::string want;
  } cases[] = {
      {Repeat("a", 101), Repeat("a", 97) + "..."},
      {Repeat("a", 100), Repeat("a", 100)},
      {Repeat("镜", 60), Repeat("镜", 60)},  // 180 bytes, 60 characters
      {Repeat("镜", 101), Repeat("镜", 97) + "..."},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(image::ShortenDescription(c.in), c.want) << c.in;
}

TEST(ImageText, ToolsText) {
  using Tools = image::ToolsMap;
  struct Case {
    const char* text;
    // Key to "name==version" texts. A missing version leaves the bare "==", nameless entries are
    // dropped, and a key left without entries is absent.
    Tools want;
  } cases[] = {
      // The strict reading: texts only.
      {R"({"r":[{"name":"dplyr","version":"1.1"}],"shell":[{"name":"samtools"}]})",
       {{"r", {"dplyr==1.1"}}, {"shell", {"samtools=="}}}},
      {R"({"r":[{"name":"dplyr","version":1}]})", {{"r", {"dplyr=="}}}},
      {R"({"r":[{"name":"","version":"1"},null,{"name":"a","version":"2"}],"py":[]})", {{"r", {"a==2"}}}},
      {R"({"r":null})", {}},
      // A list item that is no object: the lenient reading, numbers in text form.
      {R"({"r":["bare",{"name":"tidyr","version":1.3}]})", {{"r", {"tidyr==1.3"}}}},
      {R"({"r":[3,{"name":7,"version":null}]})", {{"r", {"7=="}}}},
      // Neither reading.
      {R"({"r":{"name":"x"}})", {}},
      {R"(["r"])", {}},
      {"not json", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(image::HandleImageTagsInfo(c.text), c.want) << c.text;
}

TEST(ImageText, ToolsShortAndPublicTags) {
  // The tools member holds JSON as a string, not a nested object. Keys come out sorted, "a" before
  // "b", and the limit counts tools across keys, so 6 takes five from "a" and one from "b".
  jsonv::Object seven;
  seven.set("tools", R"({"b":[{"name":"b1"},{"name":"b2"}],"a":[{"name":"a1"},{"name":"a2"},{"name":"a3"},)"
                     R"({"name":"a4"},{"name":"a5"}]})");
  EXPECT_EQ(image::JoinImageToolsShort(seven, 5), "a1== a2== a3== a4== a5==");
  EXPECT_EQ(image::JoinImageToolsShort(seven, 6), "a1== a2== a3== a4== a5== b1==");
  EXPECT_EQ(image::JoinImageToolsShort(Obj("{}"), 5), "");

  struct Case {
    const char* record;
    const char* want;
  } cases[] = {
      {R"({"tags":["a","",3,"b"]})", "a,b"},
      {R"({"tags":"a,b"})", ""},
      {R"({"tags":[null,1]})", ""},
      {R"({})", ""},
  };
  // Empty and non-text tags are dropped before joining, so no doubled comma appears.
  for (const auto& c : cases) EXPECT_EQ(image::JoinPublicImageTags(Obj(c.record)), c.want) << c.record;
}

// Only the leading integer counts, so "2048 bytes" is 2048 / 1024 = 2.00K; no readable number
// gives 0B.
TEST(ImageText, SizeText) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"1536", "1.50K"},
      {"2048 bytes", "2.00K"},
      {"5", "5B"},
      {"  -3", "-3B"},
      {"abc", "0B"},
      {"", "0B"},
      {"99999999999999999999", "0B"},  // beyond 64 bits
  };
  for (const auto& c : cases) EXPECT_EQ(image::ImageSizeFromString(c.in), c.want) << c.in;
}

}  // namespace
