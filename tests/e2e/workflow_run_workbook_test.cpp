// vorn workflow run with crafted workbooks as its table, under a 1 GiB cap
// on its address space: each ends with the reader's error or a correct
// submission, never with memory running out. Skipped under the sanitizers,
// whose shadow memory alone needs more address space than the cap.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/run_limit.h"
#include "jsonv/json.h"
#include "support/xlsx_builder.h"
#include "workflow_run_rig.h"

namespace {

using namespace wfruntest;
using ::testing::HasSubstr;

constexpr size_t kAddressSpace = size_t{1} << 30;

std::string Inline(const std::string& ref, const std::string& text) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

std::string Row(int r, const std::string& cells) { return "<row r=\"" + std::to_string(r) + "\">" + cells + "</row>"; }

class WorkflowRunWorkbook : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address space capped only without the sanitizers";
#endif
    rig.Platform();
    rig.env.LimitAddressSpace(kAddressSpace);
  }

  // Runs the command on the workbook; the failure's text, or "" after a
  // submission. The run's peak memory goes to `peak_kib`.
  std::string Run(const std::string& workbook, long* peak_kib = nullptr) {
    auto r = rig.Run({"-n", "echo_hello", "--table", rig.File("in.xlsx", workbook), "--output", "json"},
                     testsupport::kRunLimit);
    if (peak_kib != nullptr) *peak_kib = r.peak_rss_kib;
    auto envelope = jsonv::Parse(r.out);
    if (!envelope.has_value()) return "exit " + std::to_string(r.exit_code) + ": " + r.out + r.err;
    if (r.exit_code == 0) return "";
    auto error = envelope->get("data")->get("error");
    return error != nullptr ? error->as_string() : r.out;
  }

  Rig rig;
};

// A few kilobytes naming one 4 MiB text in 4,096 cells.
TEST_F(WorkflowRunWorkbook, OneLongSharedStringInEveryCell) {
  std::string data = Row(1, Inline("A1", "id") + Inline("B1", "name"));
  for (int r = 2; r <= 4097; ++r) {
    data += Row(r, Inline("A" + std::to_string(r), "S") + "<c r=\"B" + std::to_string(r) + "\" t=\"s\"><v>0</v></c>");
  }
  const std::string text = "<t>" + std::string(size_t{4} << 20, 'x') + "</t>";
  EXPECT_EQ(Run(testsupport::BuildXlsx({.sheets = {{"in", data}}, .shared = {text}})),
            "读取 xlsx 失败: table larger than 64 MiB");
  EXPECT_FALSE(rig.Last(kSave).has_value());
}

// Rows whose last cell lies in column XFD: past a narrow header they are
// cut to its width; under a header as wide, the table holds too many
// cells (16,384 a row).
TEST_F(WorkflowRunWorkbook, CellsInTheLastColumn) {
  std::string narrow = Row(1, Inline("A1", "id") + Inline("B1", "name"));
  std::string wide = Row(1, Inline("A1", "id") + Inline("XFD1", "name"));
  for (int r = 2; r <= 2001; ++r) {
    const std::string n = std::to_string(r);
    narrow += Row(r, Inline("A" + n, "S" + n) + Inline("B" + n, "v" + n) + Inline("XFD" + n, "x"));
    wide += Row(r, Inline("A" + n, "S" + n) + Inline("XFD" + n, "x"));
  }
  EXPECT_EQ(Run(testsupport::BuildXlsx({.sheets = {{"in", narrow}}})), "");
  const std::string sent = rig.SentInputs();
  EXPECT_EQ(sent.rfind(R"(S2={"call.name":"v2"};S3={"call.name":"v3"};)", 0), 0u) << sent.substr(0, 200);
  EXPECT_THAT(sent, HasSubstr(R"(;S2001={"call.name":"v2001"};)"));
  EXPECT_EQ(Run(testsupport::BuildXlsx({.sheets = {{"in", wide}}})),
            "读取 xlsx 失败: table too large: more than 10000000 cells");
}

// Ten million and one empty shared strings (a workbook of a few hundred
// kilobytes): one more than the cells of a table.
TEST_F(WorkflowRunWorkbook, SharedStringsPastTheirCount) {
  std::string shared = "<sst>";
  for (size_t i = 0; i <= 10000000; ++i) shared += "<si/>";
  shared += "</sst>";
  const std::string workbook = testsupport::BuildZip(
      {{"xl/workbook.xml", R"(<workbook xmlns:r="r"><sheets><sheet name="S" r:id="rId1"/></sheets></workbook>)"},
       {"xl/_rels/workbook.xml.rels",
        R"(<Relationships><Relationship Id="rId1" Type="t/worksheet" Target="s.xml"/>)"
        R"(<Relationship Id="rId2" Type="t/sharedStrings" Target="ss.xml"/></Relationships>)"},
       {"xl/ss.xml", shared},
       {"xl/s.xml", R"(<worksheet><sheetData><row><c t="s"><v>0</v></c></row></sheetData></worksheet>)"}});
  shared = std::string();
  EXPECT_EQ(Run(workbook), "读取 xlsx 失败: too many shared strings: more than 10000000");
  EXPECT_FALSE(rig.Last(kSave).has_value());
}

// Nearly 256 MiB of tiny elements around a small table.
TEST_F(WorkflowRunWorkbook, HugeSheetOfTinyElements) {
  std::string data = Row(1, Inline("A1", "id") + Inline("B1", "name"));
  std::string filler = "<x/>";
  while (filler.size() < (size_t{128} << 20)) filler += filler;
  data += filler + filler.substr(4096) + Row(2, Inline("A2", "S1") + Inline("B2", "a"));
  filler = std::string();
  EXPECT_EQ(Run(testsupport::BuildXlsx({.sheets = {{"in", data}}})), "");
  EXPECT_EQ(rig.SentInputs(), R"(S1={"call.name":"a"};)");
}

// One format code of a million characters over 20,000 cells, and one of
// "0" and 8.3 million percent signs (a number of 16.6 million digits, were
// it shown), in workbooks of a few hundred and a few kilobytes: no
// spreadsheet keeps such a code, so the cells keep their numbers.
TEST_F(WorkflowRunWorkbook, FormatCodesNoSpreadsheetKeeps) {
  std::string data = Row(1, Inline("A1", "id") + Inline("B1", "name"));
  for (int r = 2; r <= 20001; ++r) {
    const std::string n = std::to_string(r);
    data += Row(r, Inline("A" + n, "S" + n) + "<c r=\"B" + n + "\" s=\"1\"><v>" + n + ".5</v></c>");
  }
  EXPECT_EQ(Run(testsupport::BuildXlsx(
                {.sheets = {{"in", data}}, .num_fmts = {{164, std::string(1000000, '#')}}, .cell_formats = {0, 164}})),
            "");
  const std::string sent = rig.SentInputs();
  EXPECT_EQ(sent.rfind(R"(S2={"call.name":"2.5"};S3={"call.name":"3.5"};)", 0), 0u) << sent.substr(0, 200);
  EXPECT_THAT(sent, HasSubstr(R"(;S20001={"call.name":"20001.5"};)"));

  long peak_kib = 0;
  const std::string one = Row(1, Inline("A1", "id") + Inline("B1", "name")) +
                          Row(2, Inline("A2", "S1") + "<c r=\"B2\" s=\"1\"><v>2.5</v></c>");
  EXPECT_EQ(Run(testsupport::BuildXlsx({.sheets = {{"in", one}},
                                        .num_fmts = {{164, "0" + std::string(8300000, '%')}},
                                        .cell_formats = {0, 164}}),
                &peak_kib),
            "");
  EXPECT_EQ(rig.SentInputs(), R"(S1={"call.name":"2.5"};)");
  EXPECT_LE(peak_kib, 256 * 1024);
}

// Fractions with fixed denominators, and cells whose value is no number,
// as submitted.
TEST_F(WorkflowRunWorkbook, FractionsAndNoNumbers) {
  rig.fp.Reset();
  rig.Platform(Balance("100"),
               Detail(0, R"j({"call.name":"String","call.a":"String (optional)","call.b":"String (optional)",)j"
                         R"j("call.c":"String (optional)","call.d":"String (optional)"})j"));
  const std::string data =
      Row(1, Inline("A1", "id") + Inline("B1", "name") + Inline("C1", "a") + Inline("D1", "b") + Inline("E1", "c") +
                 Inline("F1", "d")) +
      Row(2, Inline("A2", "S1") + R"(<c r="B2" s="1"><v>1.3</v></c><c r="C2" s="2"><v>2.5</v></c>)"
                                  R"(<c r="D2" s="3"><v>0.25</v></c><c r="E2" s="4"><v>0.5</v></c>)"
                                  R"(<c r="F2" s="5"><v>NaN</v></c>)") +
      Row(3, Inline("A3", "S2") + R"(<c r="B3" s="1"><v>0.3</v></c><c r="C3" s="6"><v>0.75</v></c>)"
                                  R"(<c r="D3"><v>INF</v></c><c r="E3" s="2"><v>Infinity</v></c>)");
  EXPECT_EQ(Run(testsupport::BuildXlsx({.sheets = {{"in", data}},
                                        .num_fmts = {{164, "# ?/10"}, {165, "# ?\?/100"}, {166, "0/100"},
                                                     {167, "# ?/100000"}, {168, "yyyy-mm-dd"}},
                                        .cell_formats = {0, 164, 165, 166, 167, 168, 12}})),
            "");
  EXPECT_EQ(rig.SentInputs(),
            R"(S1={"call.a":"2 50/100","call.b":"25/100","call.c":"50000/100000","call.d":"NaN","call.name":"1 3/10"};)"
            R"(S2={"call.a":"3/4","call.b":"INF","call.c":"Infinity","call.name":"3/10"};)");
}

// Fractions round the number's decimal form as "0.0" and "0.00" do, though
// each double lies just below the half (optional inputs go as numbers).
TEST_F(WorkflowRunWorkbook, FractionsRoundTheDecimalForm) {
  rig.fp.Reset();
  rig.Platform(Balance("100"),
               Detail(0, R"j({"call.name":"String","call.a":"String (optional)","call.b":"String (optional)",)j"
                         R"j("call.c":"String (optional)"})j"));
  const std::string data =
      Row(1, Inline("A1", "id") + Inline("B1", "name") + Inline("C1", "a") + Inline("D1", "b") + Inline("E1", "c")) +
      Row(2, Inline("A2", "S1") + R"(<c r="B2" s="1"><v>2.05</v></c><c r="C2" s="2"><v>2.05</v></c>)"
                                  R"(<c r="D2" s="3"><v>2.675</v></c><c r="E2" s="4"><v>2.675</v></c>)") +
      Row(3, Inline("A3", "S2") + R"(<c r="B3" s="3"><v>0.285</v></c><c r="C3" s="4"><v>0.285</v></c>)");
  EXPECT_EQ(Run(testsupport::BuildXlsx({.sheets = {{"in", data}},
                                        .num_fmts = {{164, "# ?/10"}, {165, "0.0"}, {166, "# ?\?/100"}},
                                        .cell_formats = {0, 164, 165, 166, 2}})),
            "");
  EXPECT_EQ(rig.SentInputs(),
            R"(S1={"call.a":2.1,"call.b":"2 68/100","call.c":2.68,"call.name":"2 1/10"};)"
            R"(S2={"call.a":0.29,"call.name":"29/100"};)");
}

TEST_F(WorkflowRunWorkbook, CellReferenceBeyondTheSheet) {
  const std::string header = Row(1, Inline("A1", "id") + Inline("B1", "name"));
  EXPECT_EQ(Run(testsupport::BuildXlsx({.sheets = {{"in", header + Row(2, Inline("XFE2", "x"))}}})),
            "读取 xlsx 失败: xl/worksheets/sheet1.xml: cell XFE2 beyond the sheet's limits");
  EXPECT_EQ(Run(testsupport::BuildXlsx({.sheets = {{"in", header + Row(1048577, Inline("A1048577", "x"))}}})),
            "读取 xlsx 失败: xl/worksheets/sheet1.xml: row 1048577 beyond the sheet's last row");
  EXPECT_FALSE(rig.Last(kSave).has_value());
}

}  // namespace
