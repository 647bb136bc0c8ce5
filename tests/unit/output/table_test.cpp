/*
 * Checks the table drawing functions directly, by rendering into a string stream and comparing
 * whole tables, borders and padding included. A column is as wide as its widest line within the
 * limits, plus one blank, and most of the cases vary what counts towards that width: wide and
 * ambiguous characters, line breaks, cuts, colour codes and control characters. TruncateMiddle,
 * which shortens a single text, is tested at the end. The tests share the process-wide
 * ambiguous-width setting, which the fixture saves and restores around each one.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "output/table.h"
#include "output/width.h"

namespace output {
namespace {

// Tables are drawn as the program draws them: ambiguous characters two cells.
class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = TableAmbiguousWide();
    SetTableAmbiguousWide(true);
  }
  // Runs even when a test changed the setting itself or stopped at a failed assertion, so the next
  // test starts from the old value.
  void TearDown() override { SetTableAmbiguousWide(saved_); }

  static std::string List(const ListTableConfig& cfg, const std::vector<Row>& rows) {
    std::ostringstream out;
    RenderListTable(out, cfg, rows);
    return out.str();
  }

 private:
  bool saved_ = false;
};

struct ListCase {
  const char* name;
  // Filled in by position: headers, width limits per column, alignments per column, and whether a
  // rule separates the rows. Empty lists mean no limits and left alignment, and a limit of 0
  // leaves that column uncut.
  ListTableConfig cfg;
  std::vector<Row> rows;
  std::string want;
};

// In "basic" the widest cell, "bcdef", has 5 cells, so the rule has 6 dashes. A cut never splits a
// wide character: with limit 5, "三个字" keeps two characters (4 cells) and is padded as a 5-cell
// column. The limit is spent across a cell's lines: "abc\ndefg" keeps 3 + 2 characters, but the
// column is 4 wide because "defg" is measured before the cut. A lone CR goes back to the line's
// start, so "abc\rX" shows as "Xbc".
TEST_F(TableTest, ListLayouts) {
  const ListCase cases[] = {
      {"basic", {{"Name", "Size"}, {}, {}, false}, {{"a", "12"}, {"bcdef", ""}},
       "+------+-----+\n"
       "|NAME  |SIZE |\n"
       "+------+-----+\n"
       "|a     |12   |\n"
       "|bcdef |     |\n"
       "+------+-----+\n"},
      {"headers without rows", {{"Name"}, {}, {}, false}, {},
       "+-----+\n"
       "|NAME |\n"
       "+-----+\n"
       "+-----+\n"},
      {"nothing at all", {}, {}, ""},
      {"rows without headers have no header rule", {}, {{"a", "b"}},
       "+--+--+\n"
       "|a |b |\n"
       "+--+--+\n"},
      {"cut cell", {{"Col"}, {5}, {}, false}, {{"abcdefgh"}},
       "+------+\n"
       "|COL   |\n"
       "+------+\n"
       "|abcde |\n"
       "+------+\n"},
      {"cut header", {{"Project Name"}, {3}, {}, false}, {{"x"}},
       "+----+\n"
       "|PRO |\n"
       "+----+\n"
       "|x   |\n"
       "+----+\n"},
      {"wide characters cut", {{"N"}, {5}, {}, false}, {{"三个字"}},
       "+------+\n"
       "|N     |\n"
       "+------+\n"
       "|三个  |\n"
       "+------+\n"},
      {"ambiguous character takes two cells", {{"X"}, {}, {}, false}, {{"①"}},
       "+---+\n"
       "|X  |\n"
       "+---+\n"
       "|① |\n"
       "+---+\n"},
      {"line break makes a taller row", {{"H1", "H2"}, {}, {}, false}, {{"a\nb", "c"}},
       "+---+---+\n"
       "|H1 |H2 |\n"
       "+---+---+\n"
       "|a  |c  |\n"
       "|b  |   |\n"
       "+---+---+\n"},
      {"limit counts all lines; width from uncut lines", {{"H"}, {5}, {}, false}, {{"abc\ndefg"}},
       "+-----+\n"
       "|H    |\n"
       "+-----+\n"
       "|abc  |\n"
       "|de   |\n"
       "+-----+\n"},
      {"separate rows", {{"A"}, {}, {}, true}, {{"x"}, {"y"}},
       "+--+\n"
       "|A |\n"
       "+--+\n"
       "|x |\n"
       "+--+\n"
       "|y |\n"
       "+--+\n"},
      {"longer row adds a column", {{"A"}, {}, {}, false}, {{"x", "yy"}},
       "+--+---+\n"
       "|A |   |\n"
       "+--+---+\n"
       "|x |yy |\n"
       "+--+---+\n"},
      {"shorter row gets empty cells", {{"A", "B"}, {}, {}, false}, {{"x"}},
       "+--+--+\n"
       "|A |B |\n"
       "+--+--+\n"
       "|x |  |\n"
       "+--+--+\n"},
      {"alignments; header stays left", {{"Name", "Value", "Mid"}, {}, {Align::Right, Align::Center, Align::Center}, false},
       {{"ab", "c", "d"}},
       "+-----+------+----+\n"
       "|NAME |VALUE |MID |\n"
       "+-----+------+----+\n"
       "|  ab |  c   | d  |\n"
       "+-----+------+----+\n"},
      {"tab, CRLF and lone CR", {{"T"}, {}, {}, false}, {{"a\tb"}, {"x\r\ny"}, {"abc\rX"}},
       "+-------+\n"
       "|T      |\n"
       "+-------+\n"
       "|a    b |\n"
       "|x      |\n"
       "|y      |\n"
       "|Xbc    |\n"
       "+-------+\n"},
      {"header upper-cased by Unicode (é is ambiguous: two cells)", {{"émoji"}, {}, {}, false}, {},
       "+-------+\n"
       "|ÉMOJI  |\n"
       "+-------+\n"
       "+-------+\n"},
      {"left alignment drops trailing blanks", {{"Wide"}, {}, {}, false}, {{"a  "}},
       "+-----+\n"
       "|WIDE |\n"
       "+-----+\n"
       "|a    |\n"
       "+-----+\n"},
      {"shorter row in a cut column", {{"A", "B"}, {0, 3}, {}, false}, {{"x"}},
       "+--+--+\n"
       "|A |B |\n"
       "+--+--+\n"
       "|x |  |\n"
       "+--+--+\n"},
      {"wide lines cut together", {{"H"}, {5}, {}, false}, {{"中文\n字符串"}, {"ab"}},
       "+------+\n"
       "|H     |\n"
       "+------+\n"
       "|中文  |\n"
       "|      |\n"
       "|ab    |\n"
       "+------+\n"},
      {"wide text with blanks re-aligned", {{"H", "C"}, {}, {Align::Right, Align::Center}, false},
       {{"  中文 ", " 字 "}, {"x", "ab"}},
       "+--------+-----+\n"
       "|H       |C    |\n"
       "+--------+-----+\n"
       "|  中文  | 字  |\n"
       "|      x | ab  |\n"
       "+--------+-----+\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(List(c.cfg, c.rows), c.want) << c.name;
}

TEST_F(TableTest, LongTableComesOutWhole) {
  // Far more than one piece of output: every row, in order.
  std::vector<Row> rows;
  std::string want = "+---------+\n|N        |\n+---------+\n";
  for (int i = 0; i < 6000; ++i) {
    std::string cell = "row " + std::to_string(i);
    rows.push_back({cell});
    // The longest cell, "row 5999", has 8 characters, so the padding count stays at 1 or more and
    // the unsigned subtraction cannot wrap.
    want += "|" + cell + std::string(9 - cell.size(), ' ') + "|\n";
  }
  want += "+---------+\n";
  // Comparing inside EXPECT_TRUE keeps a failure from printing thousands of lines.
  EXPECT_TRUE(List({{"N"}, {}, {}, false}, rows) == want);
}

// Texts of a given width: `n` times `unit`.
std::string Times(int n, std::string_view unit) {
  std::string s;
  for (int i = 0; i < n; ++i) s += unit;
  return s;
}

// A column without a limit of its own pads to kMaxPaddedWidth cells at most:
// a line past it is written whole and widens nothing, so one huge name cannot
// pad every other row to its width. A column with a limit keeps its rule.
TEST_F(TableTest, UnlimitedColumnsPadToTheBoundAtMost) {
  // The lengths below are written out as numbers, so a change of the bound stops the build here
  // instead of producing puzzling mismatches.
  static_assert(kMaxPaddedWidth == 1024);
  const std::string at = Times(1024, "N");
  const std::string past = Times(1025, "N");
  const std::string wide_at = Times(512, "中");         // 1,024 cells
  const std::string wide_past = "a" + Times(512, "中");  // the last one straddles the bound: 1,025
  // Two cells for "ab" and one trailing blank give three dashes; this is the rule expected when an
  // overlong line is left out of the width.
  const std::string rule2 = "+---+\n";                  // a column 2 wide
  // At 1,024 cells a line still counts, giving a rule of 1,025 dashes. At 1,025 it is ignored, so
  // "ab" alone sets the width and the long line simply runs past the border. A limit set on the
  // column replaces this bound: with 1,500, a line of 1,400 cells widens the column fully, and
  // with 1,100, a line of 2,000 is cut to 1,100.
  struct Case {
    const char* name;
    ListTableConfig cfg;
    std::vector<Row> rows;
    std::string want;
  } cases[] = {
      {"a cell at the bound sets the width", {{"N"}, {}, {}, false}, {{at}, {"ab"}},
       "+" + Times(1025, "-") + "+\n|N" + Times(1024, " ") + "|\n+" + Times(1025, "-") + "+\n|" + at + " |\n|ab" +
           Times(1023, " ") + "|\n+" + Times(1025, "-") + "+\n"},
      {"a cell past it is written whole", {{"N"}, {}, {}, false}, {{past}, {"ab"}},
       rule2 + "|N  |\n" + rule2 + "|" + past + " |\n|ab |\n" + rule2},
      {"wide characters at the bound", {{"N"}, {}, {}, false}, {{wide_at}, {"ab"}},
       "+" + Times(1025, "-") + "+\n|N" + Times(1024, " ") + "|\n+" + Times(1025, "-") + "+\n|" + wide_at +
           " |\n|ab" + Times(1023, " ") + "|\n+" + Times(1025, "-") + "+\n"},
      {"a wide character straddling the bound", {{"N"}, {}, {}, false}, {{wide_past}, {"ab"}},
       rule2 + "|N  |\n" + rule2 + "|" + wide_past + " |\n|ab |\n" + rule2},
      {"right-aligned: nothing before it", {{"N"}, {}, {Align::Right}, false}, {{past}, {"ab"}},
       rule2 + "|N  |\n" + rule2 + "|" + past + " |\n|ab |\n" + rule2},
      {"each line counts alone", {{"N"}, {}, {}, false}, {{past + "\nabc"}},
       "+----+\n|N   |\n+----+\n|" + past + " |\n|abc |\n+----+\n"},
      {"the other columns keep their widths", {{"A", "B"}, {}, {}, false}, {{"x", past}, {"yy", "z"}},
       "+---+--+\n|A  |B |\n+---+--+\n|x  |" + past + " |\n|yy |z |\n+---+--+\n"},
      {"a column's own limit above the bound", {{"N"}, {1500}, {}, false}, {{Times(1400, "N")}, {"ab"}},
       "+" + Times(1401, "-") + "+\n|N" + Times(1400, " ") + "|\n+" + Times(1401, "-") + "+\n|" +
           Times(1400, "N") + " |\n|ab" + Times(1399, " ") + "|\n+" + Times(1401, "-") + "+\n"},
      {"a column's own limit cuts as before", {{"N"}, {1100}, {}, false}, {{Times(2000, "N")}, {"ab"}},
       "+" + Times(1101, "-") + "+\n|N" + Times(1100, " ") + "|\n+" + Times(1101, "-") + "+\n|" +
           Times(1100, "N") + " |\n|ab" + Times(1099, " ") + "|\n+" + Times(1101, "-") + "+\n"},
  };
  // The expected texts run to thousands of characters, so only the case name is printed on
  // failure.
  for (const auto& c : cases) EXPECT_TRUE(List(c.cfg, c.rows) == c.want) << c.name;

  // Key/value tables: the key column has no limit of its own.
  std::ostringstream kv;
  // The 80 limits the value column only, so the overlong key is written whole while "ab" sets the
  // key column's width.
  RenderKVTableNoHeader(kv, {{past, "1"}, {"ab", "2"}}, 80);
  EXPECT_TRUE(kv.str() == "+---+--+\n|" + past + " |1 |\n|ab |2 |\n+---+--+\n");
}

TEST_F(TableTest, RightAlignmentWithPadding) {
  // "  ab" keeps its width 4 but is re-aligned flush right.
  EXPECT_EQ(List({{"H"}, {}, {Align::Right}, false}, {{"  ab"}, {"x"}}),
            "+-----+\n"
            "|H    |\n"
            "+-----+\n"
            "|  ab |\n"
            "|   x |\n"
            "+-----+\n");
}

TEST_F(TableTest, AmbiguousNarrowWithoutTheSwitch) {
  // Overrides the fixture's setting for this test. The circled digit now takes one cell, so the
  // rule shrinks to 2 dashes from the 3 in the layout case.
  SetTableAmbiguousWide(false);
  EXPECT_EQ(List({{"X"}, {}, {}, false}, {{"①"}}),
            "+--+\n"
            "|X |\n"
            "+--+\n"
            "|① |\n"
            "+--+\n");
}

TEST_F(TableTest, ControlCharactersFromDataAreReplaced) {
  // A crafted name must not clear the screen or set the window title.
  std::string got = List({{"Name"}, {}, {}, false}, {{"a\x1b[2J"}, {"t\x1b]0;x\x07"}, {"c1\xc2\x9b"}});
  EXPECT_EQ(got.find('\x1b'), std::string::npos);
  EXPECT_EQ(got.find('\x07'), std::string::npos);
  // Control pictures are one cell; U+FFFD (for C1) is ambiguous: two cells.
  EXPECT_EQ(got,
            "+--------+\n"
            "|NAME    |\n"
            "+--------+\n"
            "|a\u241B[2J   |\n"
            "|t\u241B]0;x\u2407 |\n"
            "|c1\uFFFD    |\n"
            "+--------+\n");
}

TEST_F(TableTest, ColouredCellsKeepTheProgramsColourOnly) {
  // The second cell carries an escape sequence in its data, inside the colour that Colored adds.
  std::string got = List({{"Name", "Size"}, {}, {}, false},
                         {{Colored("dir", Color::Blue), "4"}, {Colored("x\x1b[31m", Color::Blue), "1"}});
  // Colour codes added by the program take no cells: "dir" counts 3 and gets 4 blanks after the
  // reset, next to the 6 cells of "x␛[31m". The escape from the data is replaced, so it counts as
  // one visible cell.
  EXPECT_EQ(got,
            "+-------+-----+\n"
            "|NAME   |SIZE |\n"
            "+-------+-----+\n"
            "|\x1b[34mdir\x1b[0m    |4    |\n"
            "|\x1b[34mx\u241B[31m\x1b[0m |1    |\n"
            "+-------+-----+\n");
}

TEST_F(TableTest, KeyValueTables) {
  const KVPairs pairs = {{"name", "abc"}, {"size", "12"}};
  struct Case {
    const char* name;
    bool header;
    KVPairs pairs;
    // Limits the value column, with 0 meaning no limit; keys are never cut. Values are
    // right-aligned, which is why "12" gets a blank before it beside "abc".
    int max;
    std::string want;
  } cases[] = {
      {"with header", true, pairs, 0,
       "+-----+------+\n"
       "|KEY  |VALUE |\n"
       "+-----+------+\n"
       "|name |  abc |\n"
       "|size |   12 |\n"
       "+-----+------+\n"},
      {"without header: no header rule", false, pairs, 0,
       "+-----+----+\n"
       "|name |abc |\n"
       "|size | 12 |\n"
       "+-----+----+\n"},
      {"value cut, key never", false, {{"a long key", "abcdefgh"}}, 5,
       "+-----------+------+\n"
       "|a long key |abcde |\n"
       "+-----------+------+\n"},
      {"header and no pairs", true, {}, 80,
       "+----+------+\n"
       "|KEY |VALUE |\n"
       "+----+------+\n"
       "+----+------+\n"},
      {"no header and no pairs", false, {}, 80, ""},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    // The two functions also differ on empty input: with a header the frame is still drawn,
    // without one nothing is written.
    if (c.header) {
      RenderKVTable(out, c.pairs, c.max);
    } else {
      RenderKVTableNoHeader(out, c.pairs, c.max);
    }
    EXPECT_EQ(out.str(), c.want) << c.name;
  }
}

// A text that is too wide keeps its beginning and ends in three dots that count towards the limit.
// For "一二三四五六" at 7, 4 cells remain for text, which is two characters. Limits of 1 to 3 leave no
// room for dots and cut plainly.
TEST_F(TableTest, TruncateMiddle) {
  struct Case {
    std::string s;
    // Zero or a negative number means no limit, though line breaks still turn into blanks.
    int max;
    // Decides how ambiguous characters are counted for limits above 3. Smaller limits follow the
    // table setting, which the fixture has made wide, so "①②③" at 2 keeps one character despite
    // the false here.
    bool ambiguous_wide;
    std::string want;
  } cases[] = {
      {"abcdefghij", 8, false, "abcde..."},
      {"abcdef", 3, false, "abc"},
      {"abcdef", 1, false, "a"},
      {"a\nb", 0, false, "a b"},
      {"a\nb", -4, false, "a b"},
      {"一二三四五六", 7, false, "一二..."},
      {"abcde", 5, false, "abcde"},
      {"a\nbcdefgh", 6, false, "a b..."},
      {"①②③④⑤", 8, false, "①②③④⑤"},  // one cell each: fits
      {"①②③④⑤", 8, true, "①②..."},     // East Asian locale: two cells each
      {"①②③", 2, false, "①"},            // widths 1 to 3 cut as tables count
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TruncateMiddle(c.s, c.max, c.ambiguous_wide), c.want) << c.s << " @" << c.max;
  }
}

}  // namespace
}  // namespace output
