// A member name that stands more than once in an object keeps the value of
// its last member at the place of its first, in both readers and in an
// object whose members were appended and then merged, in small
// objects (names compared pairwise) and large ones (names found by hash);
// names chosen against an unkeyed hash find no shared slots.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "jsonv/json.h"
#include "jsonv/reader.h"

namespace {

using jsonv::detail::ReadStatus;

// The object of these names, member i holding i (every third one as an
// object, so that whole values move): its text, the object that setting
// the members one by one makes, and one with the members appended as they
// come.
struct Built {
  std::string text;
  jsonv::Object want;
  jsonv::Object appended;
};
Built Build(const std::vector<std::string>& names) {
  Built b{"{", jsonv::Object::Record(), jsonv::Object::Record()};
  for (size_t i = 0; i < names.size(); ++i) {
    jsonv::Value v = static_cast<int>(i);
    if (i % 3 == 0) v = jsonv::Object::Record().set("v", static_cast<int>(i));
    b.text += (i ? "," : "") + jsonv::Quote(names[i]) + ":" + jsonv::Write(v);
    b.appended.members().emplace_back(names[i], v);
    b.want.set(names[i], std::move(v));
  }
  b.text += "}";
  return b;
}

std::vector<std::string> Names(size_t n, size_t distinct) {
  std::vector<std::string> out;
  for (size_t i = 0; i < n; ++i) out.push_back("k" + std::to_string(i % distinct));
  return out;
}

// `n` distinct names whose unkeyed std::hash (the one the standard library
// gives every program, so anyone can search it offline) agrees in the low 20
// bits but for the lowest 10: in any table of 2^10 to 2^20 slots indexed by
// it they all fall into the first 1,024 slots.
std::vector<std::string> ChosenNames(size_t n) {
  std::vector<std::string> out;
  char name[] = "c000000";  // "c" and six base-36 digits of a counter
  for (unsigned i = 0; out.size() < n; ++i) {
    for (unsigned v = i, d = 6; d >= 1; --d, v /= 36) name[d] = "0123456789abcdefghijklmnopqrstuvwxyz"[v % 36];
    if (std::hash<std::string_view>()(std::string_view(name, 7)) % (size_t{1} << 20) < 1024) out.emplace_back(name, 7);
  }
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
      {"chosen names, the first ones again", with(ChosenNames(2000), ChosenNames(50))},
  };
  for (bool records : {true, false}) {
    const jsonv::detail::ReadLimits limits{.objects_as_records = records, .max_depth = jsonv::kMaxDepth,
                                           .max_values = jsonv::kMaxValues};
    for (const auto& c : cases) {
      auto [text, object, appended] = Build(c.names);
      object.set_record(records);
      const std::string want = jsonv::Write(jsonv::Value(std::move(object)));
      appended.set_record(records);
      appended.merge_repeated();
      EXPECT_EQ(jsonv::Write(jsonv::Value(std::move(appended))), want) << c.what;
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

// The names of an object of 4,000 members, chosen to share the first slots
// of a table indexed by the unkeyed hash, spread over the merge's table of
// 8,192 slots as random names do: with linear probing, a few probes each
// (with the unkeyed hash, about a thousand each).
TEST(RepeatedNames, ChosenNamesShareNoSlots) {
  const std::vector<std::string> names = ChosenNames(4000);
  constexpr size_t kSlots = 8192;
  std::vector<bool> taken(kSlots);
  size_t probes = 0;
  for (const auto& name : names) {
    size_t h = jsonv::detail::NameHash(name) % kSlots;
    for (; taken[h]; h = (h + 1) % kSlots) ++probes;
    taken[h] = true;
    ++probes;
  }
  EXPECT_LT(probes, 4 * names.size());
}

}  // namespace
