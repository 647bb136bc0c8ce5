/*
 * Checks the path from what a user types for a new project to the body that is sent, and the
 * catalogue rows shown for the same dictionaries. Tags and omics are matched against dictionary
 * entries through normalized keys, and the dictionary's own text or code, not the typed one, is
 * what comes back. Creation times are converted between local time and UTC, so those tests set the
 * time zone first. The last tests decode dictionaries and tool lists and build the rows and their
 * JSON.
 */
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "jsonv/json.h"
#include "project/billing_groups.h"
#include "project/catalog.h"
#include "project/create.h"
#include "project/user_names.h"
#include "support/scoped_env.h"
#include "text/quote.h"

namespace {

using Strings = std::vector<std::string>;

// Sets the last field to true and leaves sort at 0 unless given, so that the tables spell out just
// the code, name and value.
project::DictEntry Entry(std::string code, std::string name, std::string value, int64_t sort = 0) {
  return project::DictEntry{std::move(code), std::move(name), std::move(value), sort, true};
}

// Outer blanks must go before inner ones are replaced; the other way round "  Spatial-Omics "
// would begin with "__". Lower case applies beyond ASCII too, as "ÄÖÜ-Ω" shows.
TEST(NormalizeCatalogKey, Cases) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"  Spatial-Omics ", "spatial_omics"},
      {"spatial omics", "spatial_omics"},
      {"Spatial-Omics Seq", "spatial_omics_seq"},
      {"a\tb", "a\tb"},  // only the blank and "-" become "_"
      {"ÄÖÜ-Ω", "äöü_ω"},
      {"单细胞 RNA", "单细胞_rna"},
  };
  for (const auto& c : cases) EXPECT_EQ(project::NormalizeCatalogKey(c.in), c.want) << c.in;
}

// Two entries list Genomics: a bare tag takes the first entry's item, a
// full key the entry named by its primary part.
const std::vector<project::DictEntry> kTagDict = {
    Entry("", "Omics", "Epigenomics|Genomics| spatial_omics |"),
    Entry("", " Primary ", "genomics"),
    Entry("", "Empty", ""),
    Entry("", "Omics", "Proteomics"),  // a second entry with the same primary tag
};

// Results keep the order and the repeats of the input, and blank tags are dropped.
// "Omics:proteomics" is found although it stands in the second Omics entry, so entries that share
// a primary tag add up instead of replacing each other.
TEST(ResolveTagsAgainst, Found) {
  struct Case {
    Strings in;
    Strings want;
  } cases[] = {
      {{}, {}},
      {{"Genomics"}, {"Genomics"}},                  // first item with that short key
      {{"GENOMICS"}, {"Genomics"}},
      {{"Primary:Genomics"}, {"genomics"}},          // full key by the trimmed primary
      {{" Primary : GENOMICS "}, {"genomics"}},
      {{"Omics:Spatial-Omics"}, {"spatial_omics"}},  // the dictionary's own item text
      {{"Omics:epigenomics", "Genomics", "Genomics"}, {"Epigenomics", "Genomics", "Genomics"}},
      {{"Omics:proteomics"}, {"Proteomics"}},
      {{"", "  "}, {}},
  };
  for (const auto& c : cases) {
    auto got = project::ResolveTagsAgainst(kTagDict, c.in);
    // The message calls error() only when the assertion fails, which is the one case where the
    // result holds an error.
    ASSERT_TRUE(got) << ::testing::PrintToString(c.in) << " " << got.error().Error();
    EXPECT_EQ(*got, c.want) << ::testing::PrintToString(c.in);
  }
}

// A key with nothing after the colon is refused even if its primary tag exists, as with "Omics:"
// and "Empty:". In the third case Genomics resolves, yet the call as a whole fails on " Nope ".
TEST(ResolveTagsAgainst, NotPreset) {
  struct Case {
    Strings in;
    const char* bad;
  } cases[] = {
      {{"omics:Epigenomics"}, "omics:Epigenomics"},  // the primary part is compared exactly
      {{"Omics :x"}, "Omics :x"},
      {{"Genomics", " Nope "}, "Nope"},              // the first unknown tag, trimmed
      {{"Omics:"}, "Omics:"},
      {{"Empty:"}, "Empty:"},
      {{"say \"hi\""}, "say \"hi\""},
  };
  for (const auto& c : cases) {
    auto got = project::ResolveTagsAgainst(kTagDict, c.in);
    ASSERT_FALSE(got) << c.bad;
    EXPECT_EQ(got.error().CliCode(), 40208);
    EXPECT_EQ(got.error().data.get("tag")->as_string(), c.bad);
    EXPECT_EQ(got.error().data.get("error")->as_string(), "tag " + text::Quote(c.bad) + " is not a preset value");
  }
}

// Both items normalize to "spatial_omics", so they compete for the same keys. The full key gives
// the later entry's "spatial-omics", while the bare tag gives the first entry's "Spatial Omics".
TEST(ResolveTagsAgainst, LaterEntryWinsTheFullKey) {
  std::vector<project::DictEntry> dict = {Entry("", "P", "Spatial Omics"), Entry("", "P", "spatial-omics")};
  auto got = project::ResolveTagsAgainst(dict, {"P:SPATIAL_OMICS", "spatial omics"});
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, (Strings{"spatial-omics", "Spatial Omics"}));
}

const std::vector<project::DictEntry> kOmicsDict = {
    Entry("omics_tech:Genomics", "Genomics", "genome|DNA-seq"),
    Entry("omics_tech:Spatial Omics", "Spatial", ""),
    Entry("", "NoCode", "ghost"),
    Entry("omics_tech:", "Bare", ""),
    Entry("RNA", "Transcriptomics", ""),
    Entry("omics_tech:Other", "Other", "genome"),  // later entry wins the alias
};

// An exact code is accepted first of all, and other input goes through normalized aliases. An
// entry with a value is reached by its items: "dna seq" becomes "dna_seq", which is also the key
// of "DNA-seq". An entry without a value is reached by its code, less the "omics_tech:" prefix, so
// "spatial-omics" finds "omics_tech:Spatial Omics".
TEST(ResolveOmicsAgainst, Found) {
  struct Case {
    Strings in;
    Strings want;
  } cases[] = {
      {{"omics_tech:Genomics"}, {"omics_tech:Genomics"}},
      {{"dna seq"}, {"omics_tech:Genomics"}},
      {{"GENOME"}, {"omics_tech:Other"}},
      {{"spatial-omics"}, {"omics_tech:Spatial Omics"}},
      {{" omics_tech:Spatial Omics "}, {"omics_tech:Spatial Omics"}},
      {{"rna"}, {"RNA"}},
      {{"RNA", "rna", ""}, {"RNA", "RNA"}},
      {{"omics_tech:"}, {"omics_tech:"}},  // a code is taken as it is
  };
  for (const auto& c : cases) {
    auto got = project::ResolveOmicsAgainst(kOmicsDict, c.in);
    ASSERT_TRUE(got) << ::testing::PrintToString(c.in) << " " << got.error().Error();
    EXPECT_EQ(*got, c.want) << ::testing::PrintToString(c.in);
  }
}

// Codes are compared with their case, so "omics_tech:genomics" does not match
// "omics_tech:Genomics". The error carries the first unknown input, trimmed: "RNA" passes and " x
// " is reported as "x".
TEST(ResolveOmicsAgainst, NotPreset) {
  struct Case {
    Strings in;
    const char* bad;
  } cases[] = {
      {{"genomics"}, "genomics"},        // an entry with a value accepts only its code and items
      {{"ghost"}, "ghost"},              // entries without a code are ignored
      {{"omics_tech:genomics"}, "omics_tech:genomics"},
      {{"RNA", " x "}, "x"},
  };
  for (const auto& c : cases) {
    auto got = project::ResolveOmicsAgainst(kOmicsDict, c.in);
    ASSERT_FALSE(got) << c.bad;
    EXPECT_EQ(got.error().CliCode(), 40209);
    EXPECT_EQ(got.error().data.get("omics")->as_string(), c.bad);
  }
}

// The zone set here is eight hours ahead of UTC, so 03:04:05 on 1 January falls on 31 December of
// the year before. A string in the right form but with an impossible date or hour, such as 29
// February 2025 or 24:00:00, is passed through and not rolled over to the next day.
TEST(CreateTimes, NormalizeUnderShanghai) {
  testsupport::ScopedTimeZone tz;
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"2026-06-25 10:00:00", "2026-06-25T02:00:00Z"},
      {"  2026-06-25 10:00:00\n", "2026-06-25T02:00:00Z"},
      {"2026-01-01 03:04:05", "2025-12-31T19:04:05Z"},
      {"2024-02-29 23:59:59", "2024-02-29T15:59:59Z"},
      {"", ""},
      {"   ", ""},
      {"2026-06-25T10:00:00Z", "2026-06-25T10:00:00Z"},  // other forms pass through trimmed
      {" 2026/06/25 10:00 ", "2026/06/25 10:00"},
      {"2026-6-25 10:00:00", "2026-6-25 10:00:00"},
      {"2026-06-25 10:00:00.5", "2026-06-25 10:00:00.5"},
      {"2025-02-29 10:00:00", "2025-02-29 10:00:00"},
      {"2026-13-01 10:00:00", "2026-13-01 10:00:00"},
      {"2026-06-25 24:00:00", "2026-06-25 24:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(project::NormalizeProjectCreateTime(c.in), c.want) << c.in;
}

// An offset in the input is honoured: 02:00 at +02:00 is 00:00 UTC and so 08:00 local time. Text
// that is not in the expected form comes back unchanged.
TEST(CreateTimes, FormatUnderShanghai) {
  testsupport::ScopedTimeZone tz;
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"2026-06-25T02:00:00Z", "2026-06-25 10:00:00"},
      {"2026-06-25T02:00:00+02:00", "2026-06-25 08:00:00"},
      {"", ""},
      {"2026-06-25 10:00:00", "2026-06-25 10:00:00"},
      {"not a time", "not a time"},
  };
  for (const auto& c : cases) EXPECT_EQ(project::FormatProjectCreateTime(c.in), c.want) << c.in;
}

// The offset must be the one in force on the given date, not today's: 07:00 is five hours behind
// UTC in January and four in July.
TEST(CreateTimes, RoundTripUnderNewYork) {
  testsupport::ScopedTimeZone tz("America/New_York");
  EXPECT_EQ(project::NormalizeProjectCreateTime("2026-01-15 07:00:00"), "2026-01-15T12:00:00Z");  // EST
  EXPECT_EQ(project::NormalizeProjectCreateTime("2026-07-15 07:00:00"), "2026-07-15T11:00:00Z");  // EDT
  EXPECT_EQ(project::FormatProjectCreateTime("2026-07-15T11:00:00Z"), "2026-07-15 07:00:00");
}

// The written text is compared, so key order counts as well. Without tags and omics the whole
// projectExtra key is left out, and with one of them the other's key is absent rather than an
// empty array. The name keeps its blanks, repeated omics stay, and the billing code is the BG1
// passed in, not the "grp" held in the parameters.
TEST(SaveProjectBody, ExtraOnlyWithValues) {
  project::ProjectCreateParams p{" Name ", "grp", {}, {}, ""};
  struct Case {
    Strings tags;
    Strings omics;
    const char* want;
  } cases[] = {
      {{}, {}, R"({"name":" Name ","zone":"yq","billingProject":{"billing":{"code":"BG1"}},"description":""})"},
      {{"T"}, {},
       R"({"name":" Name ","zone":"yq","billingProject":{"billing":{"code":"BG1"}},"description":"","projectExtra":{"detail":{"tags":["T"]}}})"},
      {{}, {"O1", "O1"},
       R"({"name":" Name ","zone":"yq","billingProject":{"billing":{"code":"BG1"}},"description":"","projectExtra":{"detail":{"researchDirections":["O1","O1"]}}})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jsonv::Write(project::BuildSaveProjectBody(p, "yq", "BG1", c.tags, c.omics)), c.want);
  }
}

// c4 has the lowest sort but is disabled, so it is dropped. c5 leads with -1, c3 and c2 tie at 1
// and are ordered by name ("a" before "z"), and c1 with 2 comes last.
TEST(DictEntries, EnabledAndOrdered) {
  auto entries = project::DecodeDictEntries(*jsonv::Parse(R"([
      {"code":"c1","name":"b","value":"","sort":2,"enabled":true},
      {"code":"c2","name":"z","sort":1,"enabled":true},
      {"code":"c3","name":"a","sort":1,"enabled":true},
      {"code":"c4","name":"a0","sort":-5,"enabled":false},
      {"code":"c5","name":"m","sort":-1,"enabled":true,"extra":[1]}])"));
  ASSERT_TRUE(entries);
  auto kept = project::EnabledSorted(*entries);
  Strings order;
  for (const auto& e : kept) order.push_back(e.Code);
  EXPECT_EQ(order, (Strings{"c5", "c3", "c2", "c1"}));
}

TEST(DictEntries, WrongTypesFailTheWholeList) {
  for (const char* bad : {R"([{"sort":1.5}])", R"([{"sort":"1"}])", R"([{"code":1}])", R"([{"enabled":"yes"}])",
                          R"({"code":"x"})", R"([1])"}) {
    EXPECT_FALSE(project::DecodeDictEntries(*jsonv::Parse(bad))) << bad;
  }
  // A bare null is accepted in place of the list, unlike the object refused above.
  EXPECT_TRUE(project::DecodeDictEntries(*jsonv::Parse("null")));
}

// Each item of a value becomes a row of its own, trimmed, with empty items skipped: "c| b||a "
// makes three rows. They are sorted by primary and then secondary tag.
TEST(CatalogRows, TagsSortedOmicsValuesJoined) {
  auto tags = project::BuildProjectTagItems({Entry("", "Omics", "c| b||a "), Entry("", "Alpha", "z"), Entry("", "E", "")});
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& t : tags) got.emplace_back(t.PrimaryTag, t.SecondaryTag);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"Alpha", "z"}, {"Omics", "a"}, {"Omics", "b"},
                                                                     {"Omics", "c"}}));
  // No rows give a JSON null, not an empty array.
  EXPECT_TRUE(project::ProjectTagItemsValue({}).is_null());

  // Unlike the tag rows, the joined text keeps empty items: "A| |B" has three parts, and a lone
  // "|" has two empty ones, which leaves just the separator.
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {{"", ""}, {"A| |B", "A, , B"}, {" x ", "x"}, {"|", ", "}};
  for (const auto& c : cases) EXPECT_EQ(project::FormatOmicsDictValue(c.in), c.want) << c.in;
}

// The counts 9 and 7 in the answer disagree with its list of three tools on purpose: tool_count
// must come out as 3. A null in place of a code's data is no error.
TEST(CatalogRows, ToolsCountedFromTheList) {
  auto tools = project::DecodeResearchDirectionTools(*jsonv::Parse(R"({
      "G":{"count":9,"workflowTools":{"count":7,"list":[{"name":"a","intro":"x"},{"name":"b"},{"name":"c","intro":"y\nz"}]}},
      "N":null})"));
  ASSERT_TRUE(tools);
  auto rows = project::BuildProjectOmicsItems({Entry("G", "g", ""), Entry("", "none", ""), Entry("M", "m", "")}, *tools);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Tools.size(), 3u);
  EXPECT_EQ(rows[0].Tools[2].Description, "y\nz");
  EXPECT_TRUE(rows[1].Tools.empty());
  // A code that the answer does not mention still gets its row, with a count of 0 and an empty
  // array.
  EXPECT_EQ(jsonv::Write(project::ProjectOmicsItemsValue({rows[2]}, false)), R"([{"code":"M","tool_count":0,"tools":[]}])");
  // NDJSON records are maps: a tool's description comes before its name.
  EXPECT_EQ(jsonv::Write(project::ProjectOmicsItemsValue({rows[0]}, true)).rfind(
                R"([{"code":"G","tool_count":3,"tools":[{"description":"x","name":"a"})", 0),
            0u);
  // The count is not used for the rows, but its type is still checked, so "9" in quotes fails the
  // whole answer.
  EXPECT_FALSE(project::DecodeResearchDirectionTools(*jsonv::Parse(R"({"G":{"count":"9"}})")));
  EXPECT_FALSE(project::DecodeResearchDirectionTools(*jsonv::Parse(R"({"G":{"workflowTools":{"list":{}}}})")));
}

}  // namespace
