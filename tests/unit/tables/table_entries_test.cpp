/*
 * Follows table entries from the raw JSON list to the rows shown: decoding, flattening the tree,
 * merging two lists, finding by name, building rows and cutting a page. Entries stay JSON objects
 * until the row step, so most tests parse literal text with A and compare the names left, in
 * order, through Names.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "data/table_entries.h"
#include "jsonv/json.h"

namespace {

jsonv::Value J(const std::string& text) {
  auto v = jsonv::Parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : jsonv::Value();
}

jsonv::Array A(const std::string& text) { return J(text).as_array(); }

// An entry without a name gives "" rather than being skipped, so the result also shows how many
// entries are left.
std::vector<std::string> Names(const jsonv::Array& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(data::TableFieldText(e, "name"));
  return out;
}

TEST(TableEntries, FieldTextUsesDefaultTextForms) {
  // Numbers take the short floating form, so 1000000 reads 1e+06, and object keys come out sorted.
  // A null inside an object prints as <nil>, but a null field itself gives empty text.
  jsonv::Value e = J(R"({"s":"x","n":1000000,"f":1.5,"b":true,"l":[1,"a"],"o":{"z":1,"a":null},"nul":null})");
  EXPECT_EQ(data::TableFieldText(e, "s"), "x");
  EXPECT_EQ(data::TableFieldText(e, "n"), "1e+06");
  EXPECT_EQ(data::TableFieldText(e, "f"), "1.5");
  EXPECT_EQ(data::TableFieldText(e, "b"), "true");
  EXPECT_EQ(data::TableFieldText(e, "l"), "[1 a]");
  EXPECT_EQ(data::TableFieldText(e, "o"), "map[a:<nil> z:1]");
  EXPECT_EQ(data::TableFieldText(e, "nul"), "");
  EXPECT_EQ(data::TableFieldText(e, "missing"), "");
}

TEST(TableEntries, NumericIdKeepsItsLiteralText) {
  // Unlike the field text above, an id keeps its digits. 12345678901234567 is odd and above 2^53,
  // so a double could not hold it.
  EXPECT_EQ(data::TableIDText(J(R"({"id":1234567})")), "1234567");
  EXPECT_EQ(data::TableIDText(J(R"({"id":12345678901234567})")), "12345678901234567");
  EXPECT_EQ(data::TableIDText(J(R"({"id":"abc"})")), "abc");
  EXPECT_EQ(data::TableIDText(J(R"({"id":null})")), "");
}

TEST(TableEntries, DecodeListShapes) {
  struct Case {
    const char* data;
    bool ok;
    size_t size;
    const char* error;
  };
  const Case cases[] = {
      {"null", true, 0, ""},
      {"[]", true, 0, ""},
      {R"([{"id":1},null])", true, 2, ""},
      {R"({"id":1})", false, 0, "json: cannot unmarshal object into a list of objects"},
      {R"("x")", false, 0, "json: cannot unmarshal string into a list of objects"},
      {R"([{"id":1},3])", false, 0, "json: cannot unmarshal number into an object (element 1)"},
  };
  for (const auto& c : cases) {
    jsonv::Value v = J(c.data);
    auto r = data::DecodeTableList(&v);
    ASSERT_EQ(r.has_value(), c.ok) << c.data;
    if (c.ok) {
      EXPECT_EQ(r->size(), c.size) << c.data;
    } else {
      // The element number in the message counts from 0: in [{"id":1},3] the 3 is element 1.
      EXPECT_EQ(r.error(), c.error);
    }
  }
  // A null pointer decodes like a JSON null.
  EXPECT_TRUE(data::DecodeTableList(nullptr).has_value());
}

TEST(TableEntries, FlattenIsPreOrderAndSkipsNonObjects) {
  jsonv::Array tree = A(R"([
    {"name":"g1","children":[{"name":"a"},7,{"name":"b","children":[{"name":"b1"}]}]},
    {"name":"c","children":"not a list"},
    null
  ])");
  // The 7 among the children is skipped, but the null at the top stays as an entry with an empty
  // name. Only a children list is taken out; the text under "c" remains in its entry.
  jsonv::Array flat = data::FlattenExcelTree(tree);
  EXPECT_EQ(Names(flat), (std::vector<std::string>{"g1", "a", "b", "b1", "c", ""}));
  // A node's children follow it as entries of their own, not also inside it.
  EXPECT_EQ(flat[0].get("children"), nullptr);
  EXPECT_EQ(jsonv::Write(flat[4]), R"({"children":"not a list","name":"c"})");
}

TEST(TableEntries, MergeDropsDuplicatesKeepingFirst) {
  jsonv::Array user = A(R"([{"id":"1","name":"u1"},null,{"name":"dup"},{"id":"","name":""},{"id":2,"name":"u2"}])");
  jsonv::Array inner = A(R"([{"id":"1","name":"inner-same-id"},{"name":"dup"},{"id":"3","name":"i3"},{"id":"2","name":"i2"}])");
  // An entry is known by its id, or by its name if it has no id; with neither it is dropped, like
  // the null and the one with two empty texts. From the second list only i3 is new: ids 1 and 2
  // and the name dup are taken, and the number 2 equals the text "2".
  EXPECT_EQ(Names(data::MergeExcelLists(user, inner)), (std::vector<std::string>{"u1", "dup", "u2", "i3"}));
}

TEST(TableEntries, MergeNeverJoinsDifferentIds) {
  // The two ids differ only beyond double precision.
  jsonv::Array user = A(R"([{"id":12345678901234567,"name":"a"},{"id":12345678901234568,"name":"b"}])");
  // As doubles both ids would round to 12345678901234568, and b would be lost as a duplicate.
  EXPECT_EQ(Names(data::MergeExcelLists(user, {})), (std::vector<std::string>{"a", "b"}));
}

TEST(TableEntries, MergeKeepsANameThatEqualsAnotherTablesId) {
  jsonv::Array user = A(R"([{"id":"42","name":"answer"}])");
  jsonv::Array inner = A(R"([{"name":"42"}])");
  // Ids and names are compared apart, so the name "42" does not collide with the id "42".
  EXPECT_EQ(Names(data::MergeExcelLists(user, inner)), (std::vector<std::string>{"answer", "42"}));
}

TEST(TableEntries, SubstringFilter) {
  jsonv::Array entries = A(R"([{"name":"SAMPLE_1"},{"name":"other"},{"name":"sam*x"},{"id":"9"},{"name":"ÉCHANTILLON"}])");
  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  };
  // Here a star is an ordinary character, so "sam*" finds just the name that contains one. Case is
  // ignored beyond ASCII too, and an empty pattern keeps even the entry without a name.
  const Case cases[] = {
      {"", {"SAMPLE_1", "other", "sam*x", "", "ÉCHANTILLON"}},
      {"sam", {"SAMPLE_1", "sam*x"}},
      {"sam*", {"sam*x"}},
      {"*", {"sam*x"}},
      {"échan", {"ÉCHANTILLON"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Names(data::FilterTablesByName(entries, c.pattern)), c.names) << c.pattern;
}

TEST(TableEntries, WildcardMatch) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // The pattern must cover the whole name, which is why "sample_*" misses "my_sample_1". "?" takes
  // one character, not one byte: 样 is three bytes in UTF-8. A star in the name is matched like
  // other characters.
  const Case cases[] = {
      {"sample_*", "Sample_1", true},    {"sample_*", "my_sample_1", false}, {"*sam?", "xSAMe", true},
      {"*sam?", "sam", false},           {"s?m", "sum", true},               {"s?m", "sm", false},
      {"*", "", true},                   {"*", "anything", true},            {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},        {"样本?", "样本1", true},           {"?", "样", true},
      {"a**b", "ab", true},              {"ÉCH*", "échantillon", true},
      {"sam*", "sam*x", true},           {"a*", "a*", true},                 {"*b", "a*b", true},
  };
  for (const auto& c : cases) EXPECT_EQ(data::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(TableEntries, WildcardMatchIsNotExponential) {
  // With 31 stars over 2000 letters and no b to end on, a matcher that tried each way to share out
  // the letters would not finish in usable time.
  std::string name(2000, 'a');
  std::string pattern;
  for (int i = 0; i < 30; ++i) pattern += "*a";
  pattern += "*b";
  EXPECT_FALSE(data::WildcardMatch(pattern, name));
}

TEST(TableEntries, FindUsesWildcardsOnlyWhenPresent) {
  jsonv::Array entries = A(R"([{"name":"sample_1"},{"name":"my_sample"},{"name":"SAMPLE*"}])");
  EXPECT_EQ(Names(data::FindTablesByName(entries, "sample")),
            (std::vector<std::string>{"sample_1", "my_sample", "SAMPLE*"}));
  // One wildcard switches from a substring search to a match of the whole name, so my_sample drops
  // out.
  EXPECT_EQ(Names(data::FindTablesByName(entries, "sample*")), (std::vector<std::string>{"sample_1", "SAMPLE*"}));
  EXPECT_EQ(Names(data::FindTablesByName(entries, "*sample")), (std::vector<std::string>{"my_sample"}));
  EXPECT_EQ(Names(data::FindTablesByName(entries, "*")), (std::vector<std::string>{"sample_1", "my_sample", "SAMPLE*"}));
}

TEST(TableEntries, TrimWildcards) {
  // Stars go from both ends first, then question marks, once each: "?*ab" has no star at its ends
  // at first, so the star behind the "?" stays.
  EXPECT_EQ(data::TrimWildcards("*?ab?*"), "ab");
  EXPECT_EQ(data::TrimWildcards("?*ab"), "*ab");
  EXPECT_EQ(data::TrimWildcards("*sam?"), "sam");
  EXPECT_EQ(data::TrimWildcards("*"), "");
  EXPECT_EQ(data::TrimWildcards("a*b"), "a*b");
}

TEST(TableEntries, RowsFallBackAndDash) {
  jsonv::Array entries = A(R"([
    {"name":"t1","createBy":"","createdBy":"bob","createTime":1700000000000},
    {"name":"t2","createBy":"amy","createdAt":"2024-01-02"},
    {"id":"x"}
  ])");
  // An empty createBy counts as missing and gives way to createdBy; createdAt stands in for
  // createTime in the same way. What is still missing becomes "-".
  auto rows = data::BuildTableListItems(entries);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].creator, "bob");
  EXPECT_EQ(rows[0].create_date, "1.7e+12");
  EXPECT_EQ(rows[1].creator, "amy");
  EXPECT_EQ(rows[1].create_date, "2024-01-02");
  EXPECT_EQ(rows[2].name, "-");
  EXPECT_EQ(rows[2].creator, "-");
  EXPECT_EQ(rows[2].create_date, "-");
  // The record keeps the order of the row's fields, the map sorts its keys.
  EXPECT_EQ(jsonv::Write(data::TableListItemRecord(rows[1])), R"({"name":"t2","creator":"amy","create_date":"2024-01-02"})");
  EXPECT_EQ(jsonv::Write(data::TableListItemMap(rows[1])), R"({"create_date":"2024-01-02","creator":"amy","name":"t2"})");
}

TEST(TableEntries, PageClampAndBounds) {
  EXPECT_EQ(data::ClampPage(0), 1);
  EXPECT_EQ(data::ClampPage(-3), 1);
  EXPECT_EQ(data::ClampPageSize(0), 20);
  EXPECT_EQ(data::ClampPageSize(-1), 20);
  EXPECT_EQ(data::ClampPageSize(500), 200);
  struct Case {
    int64_t page, size;
    size_t total, start, end;
  };
  const int64_t kMax = std::numeric_limits<int64_t>::max();
  // A start past the end is pulled back to the total, which gives an empty span: page 5 of 3 rows
  // is 3 to 3. The kMax pages with size 200 would overflow int64_t if page and size were simply
  // multiplied.
  const Case cases[] = {
      {1, 20, 45, 0, 20},   {3, 20, 45, 40, 45},  {5, 20, 3, 3, 3},        {1, 20, 0, 0, 0},
      {kMax, 200, 3, 3, 3}, {kMax, 1, 3, 3, 3},   {kMax / 2, 200, 10, 10, 10},
  };
  for (const auto& c : cases) {
    auto span = data::PageBounds(c.page, c.size, c.total);
    EXPECT_EQ(span.start, c.start) << c.page;
    EXPECT_EQ(span.end, c.end) << c.page;
  }
}

}  // namespace
