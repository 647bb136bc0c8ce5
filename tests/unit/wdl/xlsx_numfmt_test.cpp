/*
 * Pins down how spreadsheet number format codes turn a double into text, and which codes or values
 * are refused with no result. Table rows go through one checker that compares the formatter's
 * optional answer with the expected text. Further tests read a code once and show several values
 * with it, or look up the codes built in by id. The tests share no state, so they can run in any
 * order.
 */
#include "wdl/xlsx_numfmt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace wdl {
namespace {

struct Case {
  // For date codes this is a serial day count whose fraction is the time of day: 45413.75 shows as
  // 5/1/24 18:00.
  double value;
  std::string code;
  // None is also expected when the code is fine but the value is out of its reach, such as day
  // 2958466, one past 9999-12-31.
  std::optional<std::string> shown;  // none: the code is not read
  // Day 0 is then 1904-01-01, so the same date has a serial 1462 lower: 43951 here and 45413
  // otherwise both give 2024-05-01.
  bool date1904 = false;
};

// Uses EXPECT, so one failing row does not stop the rows after it. The message names code and
// value because the rows of every table fail at this same line.
void Check(const Case& c) {
  EXPECT_EQ(FormatXlsxNumber(c.value, c.code, c.date1904), c.shown)
      << c.code << " on " << c.value << (c.date1904 ? " (1904)" : "");
}

TEST(FormatXlsxNumber, Numbers) {
  // A comma after the last digit divides by a thousand: 1234567 under "#,##0," is 1234.567, shown
  // as 1,235. A negative value that has its own section loses its minus sign, which the section
  // must supply, as the brackets do in (1,234.50). A fixed denominator is not reduced: 0.3 in
  // eighths is 2.4, so 2/8. The backslashes in "?\?/" keep the compiler from reading a trigraph.
  const Case cases[] = {
      {3.14159, "0.00", "3.14"},
      {2.675, "0.00", "2.68"},  // rounded on the decimal form
      {0.125, "0.00%", "12.50%"},
      {0.5, "0%", "50%"},
      {1234567, "#,##0", "1,234,567"},
      {1234567.891, "#,##0.00", "1,234,567.89"},
      {999.995, "#,##0.00", "1,000.00"},
      {0, "#,##0", "0"},
      {0.5, "#,##0", "1"},
      {0.4, "0", "0"},
      {-0.4, "0", "-0"},
      {42, "0", "42"},
      {7, "000", "007"},
      {1234, "00", "1234"},
      {0.5, "#.##", ".5"},
      {1.5, "0.0#", "1.5"},
      {1.25, "0.0#", "1.25"},
      {1.5, "0.0?", "1.5 "},
      {1.5, ".00", "1.50"},
      {1234567, "#,##0,", "1,235"},
      {1234567, "0.0,,", "1.2"},
      {123456789, "000-00-0000", "123-45-6789"},
      {5, "\"USD \"0.00", "USD 5.00"},
      {5, "0.00\\ \\k\\g", "5.00 kg"},
      {5, "[$€-407]#,##0.00", "€5.00"},
      {5, "[Red]0;[Blue]-0", "5"},
      {-1234.5, "#,##0.00", "-1,234.50"},
      {-1234.5, "#,##0.00;(#,##0.00)", "(1,234.50)"},
      {-1234.5, "#,##0.00;[Red](#,##0.00)", "(1,234.50)"},
      {0, "0.0;-0.0;\"zero\"", "zero"},
      {0, "0.0;-0.0", "0.0"},
      {-3, "0;;", ""},
      {1234, "#,##0 ;(#,##0)", "1,234 "},
      {12345, "0.00E+00", "1.23E+04"},
      {0.000123, "0.00E+00", "1.23E-04"},
      {0.000123, "0.00E-00", "1.23E-04"},
      {12345, "0.00E-00", "1.23E04"},
      {9.999, "0.00E+00", "1.00E+01"},
      {0, "0.00E+00", "0.00E+00"},
      {12345, "##0.0E+0", "12.3E+3"},
      {0.0012345, "##0.0E+0", "1.2E-3"},
      {1.5, "# ?/?", "1 1/2"},
      {0.75, "# ?/?", "3/4"},
      {3.14159, "# ?\?/?\?", "3 14/99"},
      {0.3333, "?/?", "1/3"},
      {2.5, "?/?", "5/2"},
      {5, "# ?/?", "5"},
      {0.99, "# ?/?", "1"},
      {0.3, "# ?/8", "2/8"},
      {1.25, "# ?/4", "1 1/4"},
      {0.5, "0 ?/?", "0 1/2"},
      // Fixed denominators with zeros: the 0 belongs to the denominator.
      {0.3, "# ?/10", "3/10"},
      {1.3, "# ?/10", "1 3/10"},
      {0.3, "# ?\?/100", "30/100"},
      {2.5, "# ?\?/100", "2 50/100"},
      {0.25, "0/100", "25/100"},
      {0.3, "?/10", "3/10"},
      {1.3, "?/10", "13/10"},
      {0.35, "?/20", "7/20"},
      {0.5, "# ?/100000", "50000/100000"},
      {0.5, "# ?/123456789012345", "61728394506173/123456789012345"},
      {0.5, "# ?/1234567890123456", std::nullopt},  // more digits than a double holds
      {2, "# ?/10 \\k\\g", "2 kg"},
      // Fractions round the decimal form, as "0.0" does (the doubles lie
      // just below these halves).
      {2.05, "# ?/10", "2 1/10"},
      {2.675, "# ?\?/100", "2 68/100"},
      {0.285, "# ?\?/100", "29/100"},
      {1e-300, "# ?/123456789012345", "0"},
      // A numerator past 64 bits.
      {999999999999999, "?/999999999999999", "999999999999998000000000000001/999999999999999"},
      {42, "\"Total: \"General", "Total: 42"},
      {0.1, "General\" units\"", "0.1 units"},
      {42, "@", "42"},
      {42, "0;@", "42"},
  };
  for (const Case& c : cases) Check(c);
}

TEST(FormatXlsxNumber, DatesAndTimes) {
  // Serial 60 is 1900-02-29, a day the calendar never had, so 59 is February 28 and 61 is March 1.
  // Weekdays count through it, which makes serial 1 a Sunday although that day was a Monday. An m
  // beside hours or seconds means minutes. Brackets count elapsed time without wrapping at a day:
  // 1.5 days and 30 minutes under [h]:mm:ss is 36:30:00.
  const Case cases[] = {
      {45413, "yyyy-mm-dd", "2024-05-01"},
      {45413, "yyyy\\-mm\\-dd", "2024-05-01"},
      {45413, "YYYY-MM-DD;@", "2024-05-01"},
      {45413.5, "yyyy-mm-dd hh:mm:ss", "2024-05-01 12:00:00"},
      {45413, "mm-dd-yy", "05-01-24"},
      {45413, "d-mmm-yy", "1-May-24"},
      {45413, "d-mmm", "1-May"},
      {45413, "mmm-yy", "May-24"},
      {45413, "dddd, mmmm d, yyyy", "Wednesday, May 1, 2024"},
      {45413, "ddd mmmmm", "Wed M"},
      {45413, "[$-409]yyyy/m/d;@", "2024/5/1"},
      {45413, "yyyy\"年\"m\"月\"d\"日\"", "2024年5月1日"},
      {45413.75, "m/d/yy h:mm", "5/1/24 18:00"},
      {45413.75, "h:mm AM/PM", "6:00 PM"},
      {45413.25, "h:mm:ss AM/PM", "6:00:00 AM"},
      {0.5, "h:mm am/pm", "12:00 pm"},
      {0, "h:mm A/P", "12:00 A"},
      {0.5 + 5.0 / 1440, "h:mm", "12:05"},
      {5.0 / 1440 + 7.0 / 86400, "mm:ss", "05:07"},
      {5.0 / 1440 + 7.0 / 86400, "h:m:s", "0:5:7"},
      {1.5 + 30.0 / 1440, "[h]:mm:ss", "36:30:00"},
      {1.5, "[mm]", "2160"},
      {1.5, "[" + std::string(40, 'h') + "]", std::string(38, '0') + "36"},
      {(5 * 60 + 7.26) / 86400, "mmss.0", "0507.3"},
      {(7.256) / 86400, "ss.00", "07.26"},
      {0.99999999, "hh:mm:ss", "00:00:00"},  // rounds into the next day
      {0.99999999, "yyyy-mm-dd hh:mm", "1900-01-01 00:00"},
      {1, "yyyy-mm-dd ddd", "1900-01-01 Sun"},
      {59, "yyyy-mm-dd", "1900-02-28"},
      {60, "yyyy-mm-dd", "1900-02-29"},
      {61, "yyyy-mm-dd ddd", "1900-03-01 Thu"},
      {0, "yyyy-mm-dd", "1900-01-00"},
      {2958465, "yyyy-mm-dd", "9999-12-31"},
      {2958466, "yyyy-mm-dd", std::nullopt},
      {-1, "yyyy-mm-dd", std::nullopt},
      {-1, "0;yyyy", std::nullopt},
      {1e300, "yyyy", std::nullopt},
      {0, "yyyy-mm-dd dddd", "1904-01-01 Friday", true},
      {43951, "yyyy-mm-dd", "2024-05-01", true},
      {2957003, "yyyy-mm-dd", "9999-12-31", true},
      {2957004, "yyyy-mm-dd", std::nullopt, true},
  };
  for (const Case& c : cases) Check(c);
}

TEST(FormatXlsxNumber, UnreadableCodes) {
  // Each code is refused whole, not shown in part: conditions, unclosed quotes or brackets, a
  // backslash with nothing after it, unknown letters, and date letters mixed with digit places.
  for (const char* code : {"[>100]0;0", "[DBNum1]0", "\"open", "0\\", "bbbb-mm-dd", "ggg e", "[h", "yyyy0", "#,##0 x"}) {
    EXPECT_EQ(FormatXlsxNumber(12, code, false), std::nullopt) << code;
  }
}

// A code longer than a spreadsheet keeps is not read (characters, not
// bytes, count); nor is one that scales past the powers of ten a double
// holds.
TEST(FormatXlsxNumber, BoundedCodes) {
  const std::string han = "\xe4\xb8\xad";  // one character, three bytes
  // With its two quotes this is 255 characters but 761 bytes, so it is read only if characters are
  // counted. One more "0" makes 256 and is refused.
  std::string quoted_253 = "\"";
  for (int i = 0; i < 253; ++i) quoted_253 += han;
  quoted_253 += "\"";
  const std::string zeros_255(255, '0');
  // Each percent sign multiplies by 100, so 154 of them reach 10^308, the largest power of ten a
  // double holds, and 155 go past it. Each trailing comma divides by 1000: 102 make 10^306, 103
  // make 10^309.
  const Case cases[] = {
      {1, zeros_255, std::string(254, '0') + "1"},
      {1, zeros_255 + "0", std::nullopt},
      {1, std::string(1000000, '#'), std::nullopt},
      {1, quoted_253, quoted_253.substr(1, quoted_253.size() - 2)},
      {1, quoted_253 + "0", std::nullopt},
      {1, "0" + std::string(154, '%'), "1" + std::string(308, '0') + std::string(154, '%')},
      {1, "0" + std::string(155, '%'), std::nullopt},
      {1, "0" + std::string(254, '%'), std::nullopt},
      {1e300, "0" + std::string(102, ','), "0"},
      {1e300, "0" + std::string(103, ','), std::nullopt},
      {1, "0.0" + std::string(155, '%') + "E+0", std::nullopt},
  };
  for (const Case& c : cases) Check(c);
}

TEST(XlsxNumberFormat, ReadOnceShowsMany) {
  // The sections serve positive, negative and zero values in that order, and the one parsed object
  // must choose afresh on each call.
  const XlsxNumberFormat format("#,##0.00;(#,##0.00);\"zero\"");
  EXPECT_FALSE(format.ShowsStored());
  EXPECT_EQ(format.Show(1234.5, false), "1,234.50");
  EXPECT_EQ(format.Show(-2, false), "(2.00)");
  EXPECT_EQ(format.Show(0, false), "zero");
  // NaN belongs to no section and has no text, so the answer is none even though the code is good.
  EXPECT_EQ(format.Show(std::nan(""), false), std::nullopt);
  // Building from an unreadable code does not fail; the refusal only appears when a value is
  // shown.
  EXPECT_EQ(XlsxNumberFormat("[>1]0").Show(5, false), std::nullopt);
  for (const char* code : {"General", "@", ""}) {
    EXPECT_TRUE(XlsxNumberFormat(code).ShowsStored()) << code;
    EXPECT_EQ(XlsxNumberFormat(code).Show(0.1, false), "0.1") << code;
  }
  // An id without a built-in format gives a null pointer, so this has to be an ASSERT: the next
  // line dereferences it.
  ASSERT_NE(XlsxBuiltinNumberFormat(14), nullptr);
  EXPECT_EQ(XlsxBuiltinNumberFormat(14)->Show(45413, false), "05-01-24");
  EXPECT_EQ(XlsxBuiltinNumberFormat(164), nullptr);
}

TEST(XlsxBuiltinFormat, Table) {
  EXPECT_EQ(XlsxBuiltinFormat(0), "General");
  EXPECT_EQ(XlsxBuiltinFormat(13), "# ?\?/?\?");
  EXPECT_EQ(XlsxBuiltinFormat(14), "mm-dd-yy");
  EXPECT_EQ(XlsxBuiltinFormat(22), "m/d/yy h:mm");
  EXPECT_EQ(XlsxBuiltinFormat(49), "@");
  for (int id : {5, 8, 23, 36, 41, 44, 50, 164, -1}) EXPECT_EQ(XlsxBuiltinFormat(id), "") << id;
  // Every fixed code is one this reader can show.
  for (int id = 0; id < 50; ++id) {
    std::string_view code = XlsxBuiltinFormat(id);
    // Codes that leave the value as stored, such as General and @, are passed over. The others
    // must all show 45413.5, which has both a day and a time part for the date codes to use.
    if (!code.empty() && !XlsxShowsStored(code)) {
      EXPECT_TRUE(FormatXlsxNumber(45413.5, code, false)) << id;
    }
  }
}

TEST(XlsxShowsStored, Codes) {
  EXPECT_TRUE(XlsxShowsStored("General"));
  // The keyword is matched without regard to case.
  EXPECT_TRUE(XlsxShowsStored("GENERAL"));
  EXPECT_TRUE(XlsxShowsStored("@"));
  // Even a bare "0" changes what is seen, since it rounds: 0.4 becomes 0.
  EXPECT_FALSE(XlsxShowsStored("0"));
  EXPECT_FALSE(XlsxShowsStored(""));
}

}  // namespace
}  // namespace wdl
