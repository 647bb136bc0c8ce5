// vorn workflow run --table within the memory budget of e2e/memory_budget.h
// on the widest honest table and on cells of JSON lists: a table at the row
// bound with 50 short columns goes out in one request, as a text table and
// as a workbook; so do lists in every row of a table, whatever they hold
// in all; the cells of one row whose lists would together decode to
// gigabytes, in a text table or in a workbook whose one shared string many
// cells show, are refused before anything is sent. The text files are
// written a piece at a time, so that this process stays small (the run's
// peak counts from the fork); the workbook is built here whole, and its
// run's peak measured apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/memory_budget.h"
#include "workflow_run_rig.h"

namespace {

using namespace wfruntest;

// A list of `zeros` zeros, `[0,0,…]`: as many values and one more.
std::string Zeros(size_t zeros) {
  std::string list = "[0";
  list.reserve(2 * zeros + 1);
  for (size_t i = 1; i < zeros; ++i) list += ",0";
  return list + "]";
}

// A list at a cell's own bound of values.
const std::string& FullList() {
  static const std::string list = Zeros(jsonv::kMaxValues - 1);
  return list;
}

class WorkflowRunTableCells : public testsupport::MemoryBudget {
 protected:
  // The platform's answers for a workflow of these inputs.
  void Platform(const std::string& inputs) {
    fp.On("GET", kBalance, fake::Answer::Json(Balance("100")));
    fp.On("GET", kDetail, fake::Answer::Json(Detail(0, inputs)));
    fp.On("POST", kSave, fake::Answer::Json(R"({"code":0,"data":"B123"})"));
    fp.On("POST", kTasks, fake::Answer::Json(R"({"code":0,"data":{"records":[{"taskId":"T1"}]}})"));
  }

  testsupport::RunResult RunTable(const std::filesystem::path& file) {
    return RunWithinBudget({"workflow", "run", "-n", "echo_hello", "--table", file.string(), "--output", "json"});
  }

  // Runs the table in `file`, which then goes: the body of the one batch
  // request it sent ("" when the run failed or sent another number).
  std::string SentBody(const std::filesystem::path& file) {
    auto r = RunTable(file);
    std::filesystem::remove(file);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    const auto save = fp.Requests(kSave);
    EXPECT_EQ(save.size(), 1u);
    return r.exit_code == 0 && save.size() == 1 ? save[0].body : std::string();
  }

  // The number of runs in a request body.
  static size_t Runs(const std::string& body) {
    size_t runs = 0;
    for (size_t at = body.find("\"entityId\""); at != std::string::npos; at = body.find("\"entityId\"", at + 1)) ++runs;
    return runs;
  }

  // Refused with the count of values the JSON lists of one row hold.
  void ExpectTooManyValues(const testsupport::RunResult& r) {
    auto envelope = jsonv::Parse(r.out);
    ASSERT_TRUE(envelope.has_value()) << r.out << r.err;
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_EQ(envelope->get("data")->get("error")->as_string(),
              "读取表格文件失败: too many JSON values: more than 4194304 in the lists and objects of one row's cells");
    EXPECT_TRUE(fp.Requests(kSave).empty());
  }
};

// 100,000 rows of 50 short columns (a 15 MB file): 100,000 runs in one
// request. The same table as a workbook, its texts in shared strings (a
// spreadsheet program writes a column of texts so), sends the same
// request: its five million cells are held as compactly as the file's.
TEST_F(WorkflowRunTableCells, TheMostRowsOfFiftyColumns) {
  std::string inputs = "{";
  for (int col = 1; col < 50; ++col) {
    inputs += (col > 1 ? ",\"call.c" : "\"call.c") + std::to_string(col) + "\":\"String\"";
  }
  Platform(inputs + "}");
  const std::filesystem::path file = env.home() / "wide.csv";
  {
    std::ofstream out(file, std::ios::binary);
    out << "id";
    for (int col = 1; col < 50; ++col) out << ",c" << col;
    out << "\n";
    for (int r = 0; r < 100000; ++r) {
      out << "S" << r;
      for (int col = 1; col < 50; ++col) out << "," << col * 7 % 100;
      out << "\n";
    }
    ASSERT_TRUE(out.good());
  }
  const std::string body = SentBody(file);
  ASSERT_FALSE(body.empty());
  EXPECT_EQ(Runs(body), 100000u);
  EXPECT_NE(body.find(R"("entityId":"S99999")"), std::string::npos);
  EXPECT_NE(body.find(R"("call.c1":"7","call.c10":"70","call.c11":"77")"), std::string::npos);

  // Shared strings 0 to 99 are the numbers' texts, then the header's names
  // and the ids; rows and cells without references follow one another.
  testsupport::XlsxSpec book;
  std::vector<std::string> cells;  // the cell showing shared string i
  auto shared = [&](const std::string& text) -> const std::string& {
    book.shared.push_back("<t>" + text + "</t>");
    cells.push_back("<c t=\"s\"><v>" + std::to_string(book.shared.size() - 1) + "</v></c>");
    return cells.back();
  };
  for (int n = 0; n < 100; ++n) shared(std::to_string(n));
  std::string sheet = "<row>" + shared("id");
  for (int col = 1; col < 50; ++col) sheet += shared("c" + std::to_string(col));
  sheet += "</row>";
  for (int r = 0; r < 100000; ++r) {
    sheet += "<row>";
    sheet += shared("S" + std::to_string(r));
    for (int col = 1; col < 50; ++col) sheet += cells[col * 7 % 100];
    sheet += "</row>";
  }
  book.sheets = {{"in", std::move(sheet)}};
  const std::filesystem::path workbook = env.home() / "wide.xlsx";
  testsupport::WriteBytes(workbook, testsupport::BuildXlsx(book));
  book = {};
  auto r = RunWithinBudgetTo({"workflow", "run", "-n", "echo_hello", "--table", workbook.string(), "--output", "json"},
                             env.home() / "wide.out");
  EXPECT_EQ(r.exit_code, 0);
  const auto save = fp.Requests(kSave);
  ASSERT_EQ(save.size(), 2u);
  EXPECT_TRUE(save[1].body == body) << "the workbook sent another request";
}

// A list of 42 numbers in each of 100,000 rows (a 13 MB file): 4,200,000
// values in all, each row's few counted by themselves.
TEST_F(WorkflowRunTableCells, ListsInEveryRow) {
  Platform(R"({"call.j1":"String"})");
  const std::filesystem::path file = env.home() / "lists.tsv";
  {
    std::ofstream out(file, std::ios::binary);
    out << "id\tj1\n";
    for (int r = 0; r < 100000; ++r) {
      out << "S" << r << "\t[" << r % 100;
      for (int k = 1; k < 42; ++k) out << "," << (r + k) % 100;
      out << "]\n";
    }
    ASSERT_TRUE(out.good());
  }
  const std::string body = SentBody(file);
  ASSERT_FALSE(body.empty());
  EXPECT_EQ(Runs(body), 100000u);
  // A String input is sent in its default text form.
  EXPECT_NE(body.find(R"("entityId":"S99999","tableRowCount":1,)"), std::string::npos);
  EXPECT_NE(body.find(R"({"call.j1":"[99 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 34 35 36 37 38 39 40]"})"),
            std::string::npos);
}

// One row of three cells, each a list at a cell's own bound, under String
// inputs: each cell alone went. Lists of a row up to the bound in all go,
// however many runs send them.
TEST_F(WorkflowRunTableCells, ListsOfOneRowInATextTable) {
  Platform(R"({"call.j1":"String","call.j2":"String","call.j3":"String"})");
  const std::filesystem::path file = env.home() / "lists.tsv";
  {
    std::ofstream out(file, std::ios::binary);
    out << "id\tj1\tj2\tj3\nS1\t" << FullList() << "\t" << FullList() << "\t" << FullList() << "\n";
    ASSERT_TRUE(out.good());
  }
  ExpectTooManyValues(RunTable(file));
  {
    std::ofstream out(file, std::ios::binary);
    out << "id\tj1\tj2\tj3\nS1\tx\tx\tx\nS2\tx\t[ 1, 2.50 ]\tx\n"
        << "S1\t" << Zeros(jsonv::kMaxValues - 3) << "\t[0]\tx\n";
    ASSERT_TRUE(out.good());
  }
  const std::string body = SentBody(file);
  ASSERT_FALSE(body.empty());
  // A String input is sent in its default text form; S1 twice, as its last row.
  const std::string s1 = R"("call.j2":"[0]","call.j3":"x"},"outputDir")";
  ASSERT_NE(body.find(s1), std::string::npos);
  EXPECT_NE(body.find(s1, body.find(s1) + 1), std::string::npos);
  EXPECT_NE(body.find(R"("call.j1":"x","call.j2":"[1 2.5]","call.j3":"x")"), std::string::npos);
}

// A workbook of a few kilobytes whose one shared string, a list at a cell's
// own bound, three cells show.
TEST_F(WorkflowRunTableCells, ListsOfOneSharedString) {
  Platform(R"({"call.j1":"String","call.j2":"String","call.j3":"String"})");
  const std::filesystem::path file = env.home() / "shared.xlsx";
  {
    const std::string sheet =
        R"(<row r="1"><c r="A1" t="inlineStr"><is><t>id</t></is></c><c r="B1" t="inlineStr"><is><t>j1</t></is></c>)"
        R"(<c r="C1" t="inlineStr"><is><t>j2</t></is></c><c r="D1" t="inlineStr"><is><t>j3</t></is></c></row>)"
        R"(<row r="2"><c r="A2" t="inlineStr"><is><t>S1</t></is></c><c r="B2" t="s"><v>0</v></c>)"
        R"(<c r="C2" t="s"><v>0</v></c><c r="D2" t="s"><v>0</v></c></row>)";
    std::ofstream out(file, std::ios::binary);
    out << testsupport::BuildXlsx({.sheets = {{"in", sheet}}, .shared = {"<t>" + FullList() + "</t>"}});
    ASSERT_TRUE(out.good());
  }
  ExpectTooManyValues(RunTable(file));
  std::filesystem::remove(file);
}

}  // namespace
