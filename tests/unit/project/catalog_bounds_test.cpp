// The rows a catalogue list makes are bounded at 50,000, their text at
// 64 MiB: a dictionary's items each with its entry's name and the tools the
// omics rows show (a code's tools again for every entry of that code); each
// list of tools of an answer is bounded as a page of records, all of them
// as the rows of a listing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jsonv/json.h"
#include "jsonv/members.h"
#include "project/catalog.h"

namespace {

const std::string kTooManyRows = "too many rows: more than 50000 in one listing";
const std::string kTooManyRecords = "too many records: more than 50000 in one page";
const std::string kTooLarge = "too large: the rows of one list take more than 64 MiB";

project::DictEntry Entry(std::string code, std::string name, std::string value) {
  return project::DictEntry{std::move(code), std::move(name), std::move(value), 0, true};
}

// `n` items "a" joined by "|", with empty and blank items between them.
std::string Items(size_t n) {
  std::string v = "| ";
  for (size_t i = 0; i < n; ++i) v += "a||";
  return v;
}

std::string Result(const tl::expected<void, std::string>& r) { return r ? "ok" : r.error(); }

TEST(CheckDictItems, ItemsCountAsRowsWithTheirNames) {
  const size_t most = project::kMaxCatalogRows;
  const std::string long_name(2 << 20, 'N');  // 2 MiB: 32 rows of it and an item pass 64 MiB
  struct Case {
    const char* name;
    std::vector<project::DictEntry> entries;
    std::string want;
  } cases[] = {
      {"the most items", {Entry("", "Omics", Items(most))}, "ok"},
      {"one item more, over two entries", {Entry("", "Omics", Items(most)), Entry("", "Other", "b")}, kTooManyRows},
      {"an empty value makes no row", {Entry("", "Omics", Items(most)), Entry("", "Other", " | ")}, "ok"},
      {"31 items of a long name", {Entry("", long_name, Items(31))}, "ok"},
      {"32 items of a long name", {Entry("", long_name, Items(32))}, kTooLarge},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Result(project::CheckDictItems(c.entries)), c.want) << c.name;
  }
}

TEST(CheckOmicsToolRows, EachEntryShowsItsCodesTools) {
  project::ToolsByCode tools;
  tools["c"].resize(30000);
  tools["d"].push_back({"t", std::string(1 << 20, 'x')});  // 1 MiB and a byte
  struct Case {
    const char* name;
    std::vector<project::DictEntry> entries;
    std::string want;
  } cases[] = {
      {"one entry of code c", {Entry("c", "n", "")}, "ok"},
      {"two entries of code c", {Entry("c", "n", ""), Entry("c", "m", "")}, kTooManyRows},
      {"codes without tools", std::vector<project::DictEntry>(60000, Entry("x", "n", "")), "ok"},
      {"63 entries of code d", std::vector<project::DictEntry>(63, Entry("d", "n", "")), "ok"},
      {"64 entries of code d", std::vector<project::DictEntry>(64, Entry("d", "n", "")), kTooLarge},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Result(project::CheckOmicsToolRows(c.entries, tools)), c.want) << c.name;
  }
}

TEST(DecodeResearchDirectionTools, ToolsOfTheAnswerBoundedAsAPage) {
  auto answer = [](const std::vector<size_t>& lists) {
    std::string s = "{";
    for (size_t i = 0; i < lists.size(); ++i) {
      if (i) s += ",";
      s += R"("c)" + std::to_string(i) + R"(":{"workflowTools":{"list":[)";
      for (size_t t = 0; t < lists[i]; ++t) s += t ? ",{}" : "{}";
      s += "]}}";
    }
    return *jsonv::Parse(s + "}");
  };
  const size_t most = jsonv::kMaxPageRecords;
  EXPECT_TRUE(project::DecodeResearchDirectionTools(answer({most})));
  EXPECT_TRUE(project::DecodeResearchDirectionTools(answer({most - 1, 1})));
  EXPECT_EQ(project::DecodeResearchDirectionTools(answer({most + 1})).error(), kTooManyRecords);
  EXPECT_EQ(project::DecodeResearchDirectionTools(answer({most, 1})).error(), kTooManyRows);
  EXPECT_EQ(project::DecodeResearchDirectionTools(answer({25000, 25001})).error(), kTooManyRows);
}

}  // namespace
