#include "wdl/input_table.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/xlsx_builder.h"
#include "table_rows.h"
#include "wdl/xlsx.h"

namespace wdl {
namespace {

using wdltest::Rows;
using wdltest::RowsOf;

TEST(ReadDelimitedText, Table) {
  struct Case {
    const char* name;
    std::string text;
    char sep;
    Rows rows;
    std::string error;  // the start of the failure text
  } cases[] = {
      {"plain", "a,b\n1,2\n", ',', {{"a", "b"}, {"1", "2"}}, ""},
      {"CRLF and no final line end", "a,b\r\n1,2", ',', {{"a", "b"}, {"1", "2"}}, ""},
      {"quoted separator and line breaks", "a,b\n\"x,y\",\"l1\r\nl2\nl3\"\n", ',', {{"a", "b"}, {"x,y", "l1\nl2\nl3"}},
       ""},
      {"doubled quote", "a\n\"say \"\"hi\"\"\"\n", ',', {{"a"}, {"say \"hi\""}}, ""},
      {"lazy quotes", "a,b\n5\" disk,x\"y\"z\n", ',', {{"a", "b"}, {"5\" disk", "x\"y\"z"}}, ""},
      {"lazy quote inside quotes", "a,b\n\"x\"y\",z\n", ',', {{"a", "b"}, {"x\"y", "z"}}, ""},
      {"leading blanks kept", "a,b\n \"q\",  v \n", ',', {{"a", "b"}, {" \"q\"", "  v "}}, ""},
      {"empty lines skipped", "\n\na,b\n\n\r\n1,2\n\n", ',', {{"a", "b"}, {"1", "2"}}, ""},
      {"empty fields", "a,b,c\n,,\n", ',', {{"a", "b", "c"}, {"", "", ""}}, ""},
      {"tab separated", "a\tb\n1,5\t\"t\"\n", '\t', {{"a", "b"}, {"1,5", "t"}}, ""},
      {"header only", "a,b\n", ',', {{"a", "b"}}, ""},
      {"nothing", "", ',', {}, ""},
      {"short record", "a,b\n1\n", ',', {}, "record 2: wrong number of fields (1, the first record has 2)"},
      {"long record", "a\n1,2\n", ',', {}, "record 2: wrong number of fields (more than 1, the first record has 1)"},
  };
  for (const auto& c : cases) {
    auto got = ReadDelimitedText(c.text, c.sep);
    if (!c.error.empty()) {
      ASSERT_FALSE(got.has_value()) << c.name;
      EXPECT_EQ(got.error().rfind(c.error, 0), 0u) << c.name << ": " << got.error();
      continue;
    }
    ASSERT_TRUE(got.has_value()) << c.name << ": " << got.error();
    EXPECT_EQ(RowsOf(*got), c.rows) << c.name;
  }
}

// The parser gets the text in pieces of 64 KiB: a quoted line break may fall
// across two of them. Reading stops after the records asked for.
TEST(ReadDelimitedText, PiecesAndLimit) {
  std::string text = "a,b\n";
  for (int i = 0; i < 16382; ++i) text += "x,y\n";
  ASSERT_EQ(text.size(), 65532u);
  text += "\"q,\r\nr\",z\n";  // its CR is the last byte of the first piece
  auto got = ReadDelimitedText(text, ',');
  ASSERT_TRUE(got.has_value()) << got.error();
  ASSERT_EQ(got->records(), 16384u);
  EXPECT_EQ(RowsOf(*got).back(), (std::vector<std::string>{"q,\nr", "z"}));
  got = ReadDelimitedText(text + "1\n", ',', 3);  // the short last record is never read
  ASSERT_TRUE(got.has_value()) << got.error();
  EXPECT_EQ(RowsOf(*got), (Rows{{"a", "b"}, {"x", "y"}, {"x", "y"}}));
}

// A table keeps at most kMaxTableCells cells, its header's included, and
// stops at the first one past that bound; a record wider than the first
// stops at its first field too many, whatever follows.
TEST(ReadDelimitedText, CellsInAll) {
  auto commas = [](size_t fields) { return std::string(fields - 1, ',') + "\n"; };
  std::string wide_rows = commas(1000);  // a header of 1,000 columns, then rows as wide
  for (size_t i = 1; i < kMaxTableCells / 1000; ++i) wide_rows += commas(1000);
  struct Case {
    const char* name;
    std::string text;
    size_t records;     // read, or
    std::string error;  // the failure
  } cases[] = {
      {"a header of the most cells", commas(kMaxTableCells), 1, ""},
      {"a header of one more", commas(kMaxTableCells + 1), 0, "table too large: more than 10000000 cells"},
      {"rows up to the most cells", wide_rows, kMaxTableCells / 1000, ""},
      {"one more row", wide_rows + commas(1000), 0, "table too large: more than 10000000 cells"},
      {"one more row, cut short", wide_rows + "x\n", 0, "table too large: more than 10000000 cells"},
      {"a row far wider than the header", "a,b\n" + commas(3 * kMaxTableCells), 0,
       "record 2: wrong number of fields (more than 2, the first record has 2)"},
  };
  for (const auto& c : cases) {
    auto got = ReadDelimitedText(c.text, ',');
    if (!c.error.empty()) {
      ASSERT_FALSE(got.has_value()) << c.name;
      EXPECT_EQ(got.error(), c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(got.has_value()) << c.name << ": " << got.error();
    EXPECT_EQ(got->records(), c.records) << c.name;
  }
}

// A field of many megabytes, and one made of line ends, are read in time
// linear in their size (a step-by-step buffer or an erase per line end would
// take minutes here, and hours under the sanitizers).
TEST(ReadDelimitedText, HugeFieldsInLinearTime) {
  const std::string plain(48u << 20, 'v');
  std::string crlf;
  for (int i = 0; i < (4 << 20); ++i) crlf += "\r\n";
  auto got = ReadDelimitedText("h," + plain + "\n\"" + crlf + "\",z\n", ',');
  ASSERT_TRUE(got.has_value()) << got.error();
  ASSERT_EQ(got->records(), 2u);
  EXPECT_EQ(got->cell(0, 1).size(), plain.size());
  EXPECT_EQ(got->cell(1, 0), std::string(4 << 20, '\n'));
  EXPECT_EQ(got->cell(1, 1), "z");
  // Carriage returns in a row before a line feed go with it.
  got = ReadDelimitedText("a\n\"x\r\r\r\ny\r\"\n", ',');
  ASSERT_TRUE(got.has_value()) << got.error();
  EXPECT_EQ(got->cell(1, 0), "x\ny\r");
}

// Each data row is a run: a table of more rows than one batch takes is
// refused, whatever its form; exactly that many are read.
TEST(ParseTableFile, RowLimit) {
  testsupport::TempDir dir;
  std::string csv = "h,x\n";
  std::string sheet = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>h</t></is></c></row>)";
  for (size_t i = 0; i < kMaxTableRows; ++i) {
    csv += "1,2\n";
    const std::string r = std::to_string(i + 2);
    sheet += R"(<row r=")" + r + R"("><c r="A)" + r + R"("><v>1</v></c></row>)";
  }
  const std::string more = std::to_string(kMaxTableRows + 2);
  const std::string one_more = R"(<row r=")" + more + R"("><c r="A)" + more + R"("><v>1</v></c></row>)";
  struct Case {
    std::string name;
    std::string bytes;
    bool too_long;
  } cases[] = {
      {"max.csv", csv, false},
      {"long.csv", csv + "1,2\n", true},
      {"bad-tail.csv", csv + "1,2\n1\n", true},  // a bad record past the limit is never read
      {"max.xlsx", testsupport::BuildXlsx({.sheets = {{"S", sheet}}}), false},
      {"long.xlsx", testsupport::BuildXlsx({.sheets = {{"S", sheet + one_more}}}), true},
  };
  for (const auto& c : cases) {
    testsupport::WriteBytes(dir.path() / c.name, c.bytes);
    auto got = ParseTableFile((dir.path() / c.name).string());
    if (c.too_long) {
      ASSERT_FALSE(got.has_value()) << c.name;
      EXPECT_EQ(got.error(), "表格数据行数超过上限 100000") << c.name;
      continue;
    }
    ASSERT_TRUE(got.has_value()) << c.name << ": " << got.error();
    EXPECT_EQ(got->data_rows(), kMaxTableRows) << c.name;
  }
}

TEST(ParseTableFile, ChoosesByExtension) {
  testsupport::TempDir dir;
  auto write = [&](const std::string& name, const std::string& text) {
    std::filesystem::create_directories((dir.path() / name).parent_path());
    testsupport::WriteBytes(dir.path() / name, text);
    return (dir.path() / name).string();
  };
  const std::string book = testsupport::BuildXlsx({.sheets = {{"S", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>h</t></is></c></row>)"}}});
  struct Case {
    std::string path;
    std::string header0;  // of a table read
    std::string error;
  } cases[] = {
      {write("t.CSV", "h,x\n1,2\n"), "h", ""},
      {write("t.tsv", "h\tx\n"), "h", ""},
      {write("t.Xlsx", book), "h", ""},
      {write("t.xls", book), "", "不支持该格式表格文件"},
      {write("t.txt", "h\n"), "", "不支持该格式表格文件"},
      {write("dir.v1/file", "h\n"), "", "不支持该格式表格文件"},
      {write("empty.csv", ""), "", "表格文件为空"},
      {write("blank.csv", "\n\r\n\n"), "", "表格文件为空"},
      {write("short.csv", "a,b\n1\n"), "", "读取表格文件失败: record 2: wrong number of fields"},
      {(dir.path() / "missing.csv").string(), "", "打开表格文件失败: "},
      {write("x.xlsx", "not a zip"), "", "打开 xlsx 失败: "},
      {(dir.path() / "missing.xlsx").string(), "", "打开 xlsx 失败: "},
  };
  for (const auto& c : cases) {
    auto got = ParseTableFile(c.path);
    if (!c.error.empty()) {
      ASSERT_FALSE(got.has_value()) << c.path;
      EXPECT_EQ(got.error().rfind(c.error, 0), 0u) << c.path << ": " << got.error();
      continue;
    }
    ASSERT_TRUE(got.has_value()) << c.path << ": " << got.error();
    EXPECT_EQ(got->cell(0, 0), c.header0) << c.path;
  }
}

TEST(ReadFirstSheetRows, Cells) {
  const std::string data =
      R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="inlineStr"><is><r><t>in</t></r><r><t xml:space="preserve"> line</t></r></is></c></row>)"
      R"(<row r="2"><c r="A2" t="b"><v>1</v></c><c r="B2" t="b"><v>0</v></c><c r="C2" t="e"><v>#DIV/0!</v></c></row>)"
      R"(<row r="4"><c r="A4"><v>42</v></c><c r="C4"><v>0.30000000000000004</v></c><c r="D4" s="3"><v>45000.5</v></c>)"
      R"(<c r="E4"><v>1E-3</v></c><c r="F4"/><c r="G4" t="str"><v></v></c></row>)"
      R"(<row r="5"><c r="B5" t="str"><v>f(x)</v></c></row>)"
      R"(<row r="6"><c r="A6" s="1"/></row><row r="7"/>)";
  auto got = ReadFirstSheetRows(testsupport::BuildXlsx(
      {.sheets = {{"First", data}, {"Second", R"(<row r="1"><c r="A1"><v>2</v></c></row>)"}},
       .shared = {"<t>plain</t>", R"(<r><rPr><b/></rPr><t>rich</t></r><r><t xml:space="preserve"> text</t></r>)"}}));
  ASSERT_TRUE(got.has_value()) << got.error().text;
  EXPECT_EQ(RowsOf(*got), (Rows{{"plain", "rich text", "in line"},
                        {"TRUE", "FALSE", "#DIV/0!"},
                        {},  // a gap in the row numbers
                        {"42", "", "0.3", "45000.5", "0.001"},
                        {"", "f(x)"}}));  // trailing empty rows left out
}

// Numbers are shown through their cell style's number format; texts and
// cells without a known style are not formatted.
TEST(ReadFirstSheetRows, NumberFormats) {
  const std::string data =
      R"(<row r="1"><c r="A1" s="1"><v>45413</v></c><c r="B1" s="2"><v>45413.5</v></c><c r="C1" s="3"><v>0.125</v></c>)"
      R"(<c r="D1" s="4"><v>3.14159</v></c><c r="E1" s="5"><v>1234567</v></c><c r="F1" s="0"><v>42</v></c>)"
      R"(<c r="G1" s="6"><v>45413</v></c><c r="H1" s="7"><v>45413</v></c><c r="I1" s="8"><v>45413</v></c>)"
      R"(<c r="J1" s="9"><v>45413</v></c><c r="K1" s="1" t="str"><v>45413</v></c><c r="L1" s="99"><v>45413</v></c>)"
      R"(<c r="M1" s="10"><v>45413.75</v></c><c r="N1" s="1" t="n"><v>45413</v></c></row>)";
  testsupport::XlsxSpec spec{.sheets = {{"S", data}},
                             .num_fmts = {{164, "yyyy-mm-dd"}, {165, "yyyy-mm-dd hh:mm:ss"}, {166, "[>1]0"},
                                          {167, "\"on \"dddd"}},
                             .cell_formats = {0, 164, 165, 10, 2, 3, 49, 166, 14, 167, 22}};
  auto got = ReadFirstSheetRows(testsupport::BuildXlsx(spec));
  ASSERT_TRUE(got.has_value()) << got.error().text;
  EXPECT_EQ(RowsOf(*got), (Rows{{"2024-05-01", "2024-05-01 12:00:00", "12.50%", "3.14", "1,234,567", "42", "45413", "45413",
                         "05-01-24", "on Wednesday", "45413", "45413", "5/1/24 18:00", "2024-05-01"}}));

  spec.date1904 = true;
  spec.sheets = {{"S", R"(<row r="1"><c r="A1" s="1"><v>43951</v></c><c r="B1" s="8"><v>0</v></c></row>)"}};
  got = ReadFirstSheetRows(testsupport::BuildXlsx(spec));
  ASSERT_TRUE(got.has_value()) << got.error().text;
  EXPECT_EQ(RowsOf(*got), (Rows{{"2024-05-01", "01-01-04"}}));
}

// Format ids are the workbook's own: any number, listed in any order, a
// later code of one id replacing the earlier, a custom code replacing the
// built-in one of its id; an id with no code shows the number as stored.
TEST(ReadFirstSheetRows, FormatIdsAsTheWorkbookChoseThem) {
  const std::string data =
      R"(<row r="1"><c r="A1" s="1"><v>2.5</v></c><c r="B1" s="2"><v>2.5</v></c><c r="C1" s="3"><v>2.5</v></c>)"
      R"(<c r="D1" s="4"><v>2.5</v></c><c r="E1" s="5"><v>2.5</v></c><c r="F1" s="6"><v>2.5</v></c>)"
      R"(<c r="G1" s="7"><v>2.5</v></c></row>)";
  auto got = ReadFirstSheetRows(testsupport::BuildXlsx(
      {.sheets = {{"S", data}},
       .num_fmts = {{126129, "0.000"}, {42043, "0.0"}, {200, "0"}, {84086, "0.00"}, {200, "0.0000"}, {2, "#"},
                    {-5, "0.00000"}},
       .cell_formats = {0, 42043, 84086, 126129, 200, 2, 999999, -5}}));
  ASSERT_TRUE(got.has_value()) << got.error().text;
  EXPECT_EQ(RowsOf(*got), (Rows{{"2.5", "2.50", "2.500", "2.5000", "3", "2.5", "2.50000"}}));
}

// A cell whose value is no number keeps its text, formatted or not; fixed
// denominators of fractions show their zeros.
TEST(ReadFirstSheetRows, NoNumberAndFractions) {
  const std::string data =
      R"(<row r="1"><c r="A1"><v>NaN</v></c><c r="B1" s="1"><v>INF</v></c><c r="C1" s="2"><v>Infinity</v></c>)"
      R"(<c r="D1" s="2"><v>-inf</v></c><c r="E1" s="3"><v>1.3</v></c><c r="F1" s="4"><v>0.25</v></c>)"
      R"(<c r="G1" s="3"><v>nan</v></c></row>)";
  auto got = ReadFirstSheetRows(testsupport::BuildXlsx(
      {.sheets = {{"S", data}},
       .num_fmts = {{164, "yyyy-mm-dd"}, {165, "# ?/10"}, {166, "0/100"}},
       .cell_formats = {0, 164, 4, 165, 166}}));
  ASSERT_TRUE(got.has_value()) << got.error().text;
  EXPECT_EQ(RowsOf(*got), (Rows{{"NaN", "INF", "Infinity", "-inf", "1 3/10", "25/100", "nan"}}));
}

TEST(ReadFirstSheetRows, Failures) {
  struct Case {
    const char* name;
    std::string bytes;
    bool opening;
  } cases[] = {
      {"not a zip", "PK but not really", true},
      {"no workbook part", testsupport::BuildZip({{"a.txt", "x"}}), true},
      {"sheet part missing",
       testsupport::BuildZip({{"xl/workbook.xml",
                               R"(<workbook xmlns:r="r"><sheets><sheet name="S" r:id="rId1"/></sheets></workbook>)"},
                              {"xl/_rels/workbook.xml.rels",
                               R"(<Relationships><Relationship Id="rId1" Type="t/worksheet" Target="worksheets/s.xml"/></Relationships>)"}}),
       false},
      {"broken sheet XML", testsupport::BuildXlsx({.sheets = {{"S", "<row><c>"}}}), false},
      {"shared string out of range",
       testsupport::BuildXlsx({.sheets = {{"S", R"(<row r="1"><c r="A1" t="s"><v>3</v></c></row>)"}}}), false},
  };
  for (const auto& c : cases) {
    auto got = ReadFirstSheetRows(c.bytes);
    ASSERT_FALSE(got.has_value()) << c.name;
    EXPECT_EQ(got.error().opening, c.opening) << c.name << ": " << got.error().text;
  }
}

TEST(XlsxNumberText, Table) {
  struct Case {
    std::string stored, shown;
  } cases[] = {
      {"42", "42"},         {"42.0", "42"},        {"-0", "0"},
      {"1E-3", "0.001"},    {"3.14", "3.14"},      {"0.1", "0.1"},
      {"123456789012345", "123456789012345"},
      {"0.30000000000000004", "0.3"},
      {"1234567890123456789", "1.23456789012346E+18"},
      {"abc", "abc"},       {"", ""},
      // No finite number: kept as stored.
      {"NaN", "NaN"},       {"nan", "nan"},        {"INF", "INF"},
      {"-inf", "-inf"},     {"Infinity", "Infinity"},
      {"1E+999", "1E+999"},
  };
  for (const auto& c : cases) EXPECT_EQ(XlsxNumberText(c.stored), c.shown) << c.stored;
}

}  // namespace
}  // namespace wdl
