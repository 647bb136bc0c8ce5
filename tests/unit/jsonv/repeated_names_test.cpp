// A member name that stands more than once in an object keeps the value of
// its last member at the place of its first, in both readers, in small
// objects (names compared pairwise) and large ones (names found by hash).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jsonv/json.h"
#include "jsonv/reader.h"

namespace {

using jsonv::detail::ReadStatus;

// The object of these names, member i holding i (every third one as an
// object, so that whole values move): its text and the object that setting
// the members one by one makes.
std::pair<std::string, jsonv::Object> Build(const std::vector<std::string>& names) {
  std::string text = "{";
  jsonv::Object want = jsonv::Object::Record();
  for (size_t i = 0; i < names.size(); ++i) {
    jsonv::Value v = static_cast<int>(i);
    if (i % 3 == 0) v = jsonv::Object::Record().set("v", static_cast<int>(i));
    text += (i ? "," : "") + jsonv::Quote(names[i]) + ":" + jsonv::Write(v);
    want.set(names[i], std::move(v));
  }
  return {text + "}", std::move(want)};
}

std::vector<std::string> Names(size_t n, size_t distinct) {
  std::vector<std::string> out;
  for (size_t i = 0; i < n; ++i) out.push_back("k" + std::to_string(i % distinct));
  return out;
}

TEST(RepeatedNames, LastValueAtThePlaceOfTheFirst) {
  auto with = [](std::vector<std::string> names, std::vector<std::string> more) {
    names.insert(names.end(), more.begin(), more.end());
    return names;
  };
  struct Case {
    const char* what;
    std::vector<std::string> names;
  } cases[] = {
      {"none repeated", {"b", "a", "c"}},
      {"one repeated", {"a", "b", "a"}},
      {"three times", {"a", "a", "b", "a"}},
      {"the empty name", {"", "x", ""}},
      {"16 members, the first again", with(Names(15, 15), {"k0"})},
      {"17 members, the last again", with(Names(16, 16), {"k15"})},
      {"17 members, none repeated", Names(17, 17)},
      {"1,000 members, each name twice", Names(1000, 500)},
      {"1,000 members of one name", Names(1000, 1)},
      {"5,000 members, the middle one again", with(Names(5000, 5000), {"k2500"})},
  };
  for (bool records : {true, false}) {
    const jsonv::detail::ReadLimits limits{.objects_as_records = records, .max_depth = jsonv::kMaxDepth,
                                           .max_values = jsonv::kMaxValues};
    for (const auto& c : cases) {
      auto [text, object] = Build(c.names);
      object.set_record(records);
      const std::string want = jsonv::Write(jsonv::Value(std::move(object)));
      // Nested, so that the members of the object follow those of another.
      const std::string nested = R"({"a":1,"in":)" + text + "}";
      const std::string want_nested = R"({"a":1,"in":)" + want + "}";
      auto fast = jsonv::detail::Read(nested, limits);
      ASSERT_EQ(fast.status, ReadStatus::Ok) << c.what;
      EXPECT_EQ(jsonv::Write(fast.value), want_nested) << c.what;
      auto lib = jsonv::detail::LibraryRead(nested, limits);
      ASSERT_TRUE(lib) << c.what << ": " << lib.error();
      EXPECT_EQ(jsonv::Write(*lib), want_nested) << c.what;
    }
  }
}

}  // namespace
