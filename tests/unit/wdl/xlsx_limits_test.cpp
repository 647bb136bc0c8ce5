// The workbook reader on hostile or oversized workbooks: every one fails
// with a clear text or gives a correct table, within bounded memory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/xlsx_builder.h"
#include "table_rows.h"
#include "wdl/xlsx.h"
#include "wdl/xlsx_parts.h"
#include "wdl/xlsx_xml.h"

namespace wdl {
namespace {

using wdltest::Rows;
using wdltest::RowsOf;
using ::testing::HasSubstr;

std::string Inline(const std::string& ref, const std::string& text) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

std::string ReadError(const std::string& workbook) {
  auto got = ReadFirstSheetRows(workbook);
  if (got.has_value()) return "<read " + std::to_string(got->records()) + " rows>";
  return (got.error().opening ? "opening: " : "") + got.error().text;
}

TEST(XlsxLimits, DocumentTypesAndEntitiesRefused) {
  const std::string bomb =
      R"(<!DOCTYPE worksheet [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">)"
      R"(<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">)"
      R"(<!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;"><!ENTITY f "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;">]>)";
  const std::string bomb_row = "<row r=\"1\">" + Inline("A1", "&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;") + "</row>";
  const std::string external = R"(<!DOCTYPE worksheet [<!ENTITY x SYSTEM "file:///etc/hostname">]>)";
  struct Case {
    const char* name;
    std::string workbook;
    const char* error;
  } cases[] = {
      {"entity bomb", testsupport::BuildXlsx({.sheets = {{"S", bomb_row}}, .sheet_prolog = bomb}),
       "document type declarations are not allowed"},
      {"external entity",
       testsupport::BuildXlsx({.sheets = {{"S", "<row r=\"1\">" + Inline("A1", "&x;") + "</row>"}},
                               .sheet_prolog = external}),
       "document type declarations are not allowed"},
      {"entity without a declaration",
       testsupport::BuildXlsx({.sheets = {{"S", "<row r=\"1\">" + Inline("A1", "&x;") + "</row>"}}}),
       "undefined entity"},
      {"document type in the shared strings",
       testsupport::BuildZip({{"xl/workbook.xml", R"(<workbook xmlns:r="r"><sheets><sheet name="S" r:id="rId1"/></sheets></workbook>)"},
                              {"xl/_rels/workbook.xml.rels",
                               R"(<Relationships><Relationship Id="rId1" Type="t/worksheet" Target="s.xml"/>)"
                               R"(<Relationship Id="rId2" Type="t/sharedStrings" Target="ss.xml"/></Relationships>)"},
                              {"xl/ss.xml", external + "<sst><si><t>&x;</t></si></sst>"},
                              {"xl/s.xml", R"(<worksheet><sheetData><row><c t="s"><v>0</v></c></row></sheetData></worksheet>)"}}),
       "document type declarations are not allowed"},
  };
  for (const auto& c : cases) EXPECT_THAT(ReadError(c.workbook), HasSubstr(c.error)) << c.name;
}

TEST(XlsxLimits, CellsAndRowsBeyondTheSheet) {
  std::string unnumbered = "<row r=\"1\">";
  for (int i = 0; i <= 16384; ++i) unnumbered += "<c><v>1</v></c>";
  unnumbered += "</row>";
  struct Case {
    std::string data;
    const char* error;  // "" when the sheet is read
  } cases[] = {
      {"<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>", "cell XFE1 beyond the sheet's limits"},
      {"<row r=\"1\"><c r=\"AAAAAAAAAAAAAAAAAAAA1\"><v>1</v></c></row>", "beyond the sheet's limits"},
      {"<row r=\"1\"><c r=\"A1048577\"><v>1</v></c></row>", "cell A1048577 beyond the sheet's limits"},
      {"<row r=\"1\"><c r=\"A99999999999999999999\"><v>1</v></c></row>", "beyond the sheet's limits"},
      {"<row r=\"1048577\"><c><v>1</v></c></row>", "row 1048577 beyond the sheet's last row"},
      {"<row r=\"3\"/><row r=\"2\"/>", "row 2 out of order"},
      {"<row r=\"1\"><c r=\"B1\"/><c r=\"A1\"/></row>", "cell A1 out of order"},
      {unnumbered, "cell beyond column XFD"},
      {"<row r=\"1\"><c r=\"XFD1\"><v>1</v></c></row><row r=\"1048576\"><c r=\"XFD1048576\"><v>2</v></c></row>", ""},
  };
  for (const auto& c : cases) {
    const std::string got = ReadError(testsupport::BuildXlsx({.sheets = {{"S", c.data}}}));
    if (*c.error == '\0') EXPECT_EQ(got, "<read 1048576 rows>") << c.data.substr(0, 80);
    else EXPECT_THAT(got, HasSubstr(c.error)) << c.data.substr(0, 80);
  }
}

// Later rows get no empty cells past the header's width: a cell that would
// need them is left out. Cells without a reference follow the one before
// them.
TEST(XlsxLimits, RowsCutToTheHeader) {
  std::string data = "<row r=\"1\">" + Inline("A1", "id") + Inline("B1", "x") + "</row>";
  data += "<row r=\"2\">" + Inline("A2", "S1") + Inline("D2", "past") + Inline("XFD2", "far") + "</row>";
  data += "<row r=\"3\">" + Inline("D3", "past") + "</row>";
  data += "<row r=\"4\"><c t=\"inlineStr\"><is><t>S2</t></is></c><c/><c><v>5</v></c></row>";
  data += "<row r=\"5\">" + Inline("A5", "S3") + Inline("B5", "b") + Inline("C5", "c") + "</row>";
  auto got = ReadFirstSheetRows(testsupport::BuildXlsx({.sheets = {{"S", data}}}));
  ASSERT_TRUE(got.has_value()) << got.error().text;
  EXPECT_EQ(RowsOf(*got), (Rows{{"id", "x"}, {"S1"}, {}, {"S2", "", "5"}, {"S3", "b", "c"}}));

  // Under an empty first row, rows keep their cells from the first on.
  got = ReadFirstSheetRows(testsupport::BuildXlsx(
      {.sheets = {{"S", "<row r=\"2\">" + Inline("A2", "S1") + Inline("B2", "v") + "</row>"}}}));
  ASSERT_TRUE(got.has_value()) << got.error().text;
  EXPECT_EQ(RowsOf(*got), (Rows{{}, {"S1", "v"}}));

  got = ReadFirstSheetRows(testsupport::BuildXlsx(
      {.sheets = {{"S", "<row><c><v>1</v></c><c/><c><v>3</v></c></row>"}}}));
  ASSERT_TRUE(got.has_value()) << got.error().text;
  EXPECT_EQ(RowsOf(*got), (Rows{{"1", "", "3"}}));
}

TEST(XlsxLimits, TableLargerThanTheBound) {
  // One shared string of 1 MiB in 100 cells: 100 MiB of texts.
  std::string data = "<row r=\"1\">" + Inline("A1", "id") + Inline("B1", "x") + "</row>";
  for (int r = 2; r <= 101; ++r) {
    data += "<row r=\"" + std::to_string(r) + "\">" + Inline("A" + std::to_string(r), "S") + "<c r=\"B" +
            std::to_string(r) + "\" t=\"s\"><v>0</v></c></row>";
  }
  const std::string big = "<t>" + std::string(size_t{1} << 20, 'x') + "</t>";
  EXPECT_EQ(ReadError(testsupport::BuildXlsx({.sheets = {{"S", data}}, .shared = {big}})), "table larger than 64 MiB");
}

// A shared-strings part as the reader streams it: `head`, `count` copies
// of `item`, then `tail`, made as it is read (never held whole).
tl::expected<void, std::string> ReadSharedStrings(xlsxparts::SharedStrings& shared, const std::string& item,
                                                  size_t count) {
  const std::string head = "<sst>", tail = "</sst>";
  const size_t total = head.size() + count * item.size() + tail.size();
  size_t at = 0;  // bytes given so far
  return xlsxml::Parse(
      [&](char* buffer, size_t size) -> tl::expected<size_t, std::string> {
        size_t n = 0;
        while (n < size && at < total) {
          // The piece `at` lies in, and where in it.
          std::string_view piece = head;
          size_t in = at;
          if (at >= head.size() && at < total - tail.size()) {
            piece = item;
            in = (at - head.size()) % item.size();
          } else if (at >= head.size()) {
            piece = tail;
            in = at - (total - tail.size());
          }
          const size_t take = std::min(size - n, piece.size() - in);
          std::copy_n(piece.data() + in, take, buffer + n);
          n += take;
          at += take;
        }
        return n;
      },
      shared);
}

// The shared strings hold what a table's cells may: their texts within 64
// MiB, and millions of short ones, as a table of distinct texts makes,
// each at the cost of its text and an offset. (The count's own bound is
// read by vorn in WorkflowRunWorkbook.SharedStringsPastTheirCount.)
TEST(XlsxLimits, SharedStringsBounded) {
  const std::string mib_item = "<si><t>" + std::string(size_t{1} << 20, 'x') + "</t></si>";
  struct Case {
    const char* name;
    std::string item;
    size_t count;
    std::string error;  // none: read
  } cases[] = {
      {"three million empty ones", "<si/>", 3000000, ""},
      {"64 MiB of text", mib_item, 64, ""},
      {"one MiB more", mib_item, 65, "table larger than 64 MiB"},
  };
  for (const auto& c : cases) {
    xlsxparts::SharedStrings shared;
    auto read = ReadSharedStrings(shared, c.item, c.count);
    if (!c.error.empty()) {
      ASSERT_FALSE(read.has_value()) << c.name;
      EXPECT_EQ(read.error(), c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(read.has_value()) << c.name << ": " << read.error();
    EXPECT_EQ(shared.size(), c.count) << c.name;
    EXPECT_EQ(shared.at(c.count - 1).size(), c.item.size() < 10 ? 0 : size_t{1} << 20) << c.name;
  }
}

// A text longer than the bound stops while it is read.
TEST(XlsxLimits, LongText) {
  const std::string huge = "<row r=\"1\"><c t=\"str\"><v>" + std::string(size_t{65} << 20, '7') + "</v></c></row>";
  EXPECT_EQ(ReadError(testsupport::BuildXlsx({.sheets = {{"S", huge}}})), "table larger than 64 MiB");
}

// Codes no spreadsheet keeps (too long, or scaling past what a double
// holds) leave the cells' numbers as stored; the styles part pays for the
// codes it names.
TEST(XlsxLimits, FormatCodesBeyondAnyWorkbook) {
  std::string data;
  for (int r = 1; r <= 3; ++r) {
    data += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\" s=\"" + std::to_string(r) +
            "\"><v>2.5</v></c></row>";
  }
  auto got = ReadFirstSheetRows(testsupport::BuildXlsx(
      {.sheets = {{"S", data}},
       .num_fmts = {{164, std::string(1000000, '#')}, {165, "0" + std::string(8300000, '%')},
                    {166, "0" + std::string(254, '%')}},
       .cell_formats = {0, 164, 165, 166}}));
  ASSERT_TRUE(got.has_value()) << got.error().text;
  EXPECT_EQ(RowsOf(*got), (Rows{{"2.5"}, {"2.5"}, {"2.5"}}));

  std::vector<std::pair<int, std::string>> many;
  for (int id = 164; id < 164 + 6000; ++id) many.emplace_back(id, std::string(255, '0'));
  EXPECT_EQ(ReadError(testsupport::BuildXlsx({.sheets = {{"S", data}}, .num_fmts = many, .cell_formats = {0}})),
            "table larger than 64 MiB");
}

TEST(XlsxLimits, ShapesOfXmlBeyondAnyWorkbook) {
  std::string deep = "<row r=\"1\">";
  for (int i = 0; i < 300; ++i) deep += "<x>";
  for (int i = 0; i < 300; ++i) deep += "</x>";
  std::string names;
  for (int i = 0; i < 5000; ++i) names += "<n" + std::to_string(i) + "/>";
  const std::string long_tag = "<x a=\"" + std::string(size_t{9} << 20, 'a') + "\"/>";
  const std::string long_comment = "<!--" + std::string(size_t{9} << 20, 'a') + "-->";
  struct Case {
    std::string data;
    const char* error;
  } cases[] = {
      {deep + "</row>", "elements nested deeper than 256"},
      {names, "more than 4096 distinct names"},
      {long_tag, "longer than 8 MiB"},
      {long_comment, "longer than 8 MiB"},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(ReadError(testsupport::BuildXlsx({.sheets = {{"S", c.data}}})), HasSubstr(c.error)) << c.error;
  }
}

// The bound holds for each tag, comment or instruction by itself: long ones
// one after another, with nothing between them, are read.
TEST(XlsxLimits, LongPiecesOneAfterAnother) {
  const std::string fill(size_t{7} << 20, 'a');
  const std::string comment = "<!--" + fill + "-->";
  const std::string tag = "<x a=\"" + fill + "\"/>";
  const std::string open_tag = "<x a=\"" + fill + "\">";
  const std::string instruction = "<?fill " + fill + "?>";
  const std::string row = "<row r=\"1\">" + Inline("A1", "id") + "</row>";
  struct Case {
    const char* name;
    std::string data;
    std::string prolog;
  } cases[] = {
      {"comments", comment + comment + row, ""},
      {"empty tags", tag + tag + row, ""},
      {"start tags", open_tag + open_tag + "</x></x>" + row, ""},
      {"instructions", instruction + instruction + row, ""},
      {"a comment, a tag and an instruction", comment + tag + instruction + row, ""},
      {"comments before the root", row, comment + comment},
  };
  for (const auto& c : cases) {
    auto got = ReadFirstSheetRows(testsupport::BuildXlsx({.sheets = {{"S", c.data}}, .sheet_prolog = c.prolog}));
    if (!got.has_value()) {
      ADD_FAILURE() << c.name << ": " << got.error().text;
      continue;
    }
    EXPECT_EQ(RowsOf(*got), (Rows{{"id"}})) << c.name;
  }
}

// A workbook in which more central-directory headers could stand than
// the bound fails before libzip opens it, whatever count its end record
// gives; one of as many entries as the bound is read. (Each workbook from
// BuildXlsx with one sheet holds four parts.)
TEST(XlsxLimits, EntriesCounted) {
  auto workbook = [](size_t entries) {
    testsupport::XlsxSpec spec{.sheets = {{"S", "<row>" + Inline("A1", "id") + "</row>"}}};
    for (size_t i = 4; i < entries; ++i) spec.more_parts.emplace_back("xl/media/p" + std::to_string(i) + ".png", "x");
    return testsupport::BuildXlsx(spec);
  };
  // The end record (the last 22 bytes: no comment) listing four entries.
  auto listing_four = [](std::string zip) {
    const size_t end = zip.size() - 22;
    EXPECT_EQ(zip.compare(end, 4, "PK\x05\x06"), 0);
    zip[end + 8] = zip[end + 10] = 4;
    zip[end + 9] = zip[end + 11] = 0;
    return zip;
  };
  struct Case {
    const char* name;
    std::string workbook;
    std::string error;  // none: read
  } cases[] = {
      {"10,000 entries", workbook(10000), ""},
      {"10,001 entries", workbook(10001), "opening: workbook has too many entries: more than 10000"},
      {"10,001 entries, four listed", listing_four(workbook(10001)),
       "opening: workbook has too many entries: more than 10000"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadError(c.workbook), c.error.empty() ? "<read 1 rows>" : c.error) << c.name;
}

}  // namespace
}  // namespace wdl
