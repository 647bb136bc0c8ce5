// vorn workflow run --table on tables of tens of millions of cells and on
// workbooks of many entries, within the memory budget of e2e/memory_budget.h:
// each is refused with its own error before anything is sent, or read and
// sent. Tables within their bounds whose request would take hundreds of
// megabytes are refused as the request is written. The large files are
// written a piece at a time, so that this process stays small (the run's
// peak counts from the fork).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "e2e/memory_budget.h"
#include "support/temp_dir.h"
#include "workflow_run_rig.h"

namespace {

using namespace wfruntest;

// `n` bytes `c` written to `out` a megabyte at a time.
void Repeat(std::ostream& out, size_t n, char c) {
  const std::string piece(size_t{1} << 20, c);
  for (; n > 0; n -= std::min(n, piece.size())) out.write(piece.data(), static_cast<std::streamsize>(std::min(n, piece.size())));
}

// The file of `head`, `n` bytes "<" and `tail`.
std::function<void(std::ostream&)> Lts(std::string head, size_t n, std::string tail) {
  return [=](std::ostream& out) {
    out << head;
    Repeat(out, n, '<');
    out << tail;
  };
}

// A workbook of one sheet (id, name; S1, a) and as many entries in all.
std::string Workbook(size_t entries) {
  testsupport::XlsxSpec spec{
      .sheets = {{"in", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>id</t></is></c>)"
                        R"(<c r="B1" t="inlineStr"><is><t>name</t></is></c></row>)"
                        R"(<row r="2"><c r="A2" t="inlineStr"><is><t>S1</t></is></c>)"
                        R"(<c r="B2" t="inlineStr"><is><t>a</t></is></c></row>)"}}};
  for (size_t i = 4; i < entries; ++i) spec.more_parts.emplace_back("xl/media/p" + std::to_string(i) + ".png", "x");
  return testsupport::BuildXlsx(spec);
}

class WorkflowRunTableMemory : public testsupport::MemoryBudget {
 protected:
  void SetUp() override {
    MemoryBudget::SetUp();
    if (IsSkipped()) return;
    fp.On("GET", kBalance, fake::Answer::Json(Balance("100")));
    fp.On("GET", kDetail, fake::Answer::Json(Detail()));
    fp.On("POST", kSave, fake::Answer::Json(R"({"code":0,"data":"B123"})"));
    fp.On("POST", kTasks, fake::Answer::Json(R"({"code":0,"data":{"records":[{"taskId":"T1"}]}})"));
  }
};

TEST_F(WorkflowRunTableMemory, ManyCellsAndManyEntries) {
  struct Case {
    const char* name;
    const char* file;
    std::function<void(std::ostream&)> write;
    std::string error;  // none: sent
  } cases[] = {
      {"a row of 63 million empty fields", "row.csv",
       [](std::ostream& out) {
         out << "id,name\n";
         Repeat(out, 63000000 - 1, ',');
         out << "\n";
       },
       "读取表格文件失败: record 2: wrong number of fields (more than 2, the first record has 2)"},
      {"a header of 63 million fields", "header.csv",
       [](std::ostream& out) {
         Repeat(out, 63000000 - 1, ',');
         out << "\n";
       },
       "读取表格文件失败: table too large: more than 10000000 cells"},
      {"rows of 1,000 fields, 62.9 million in all", "wide.csv",
       [](std::ostream& out) {
         out << "id";
         for (int col = 1; col < 1000; ++col) out << ",c" << col;
         out << "\n";
         const std::string row = std::string(999, ',') + "\n";
         for (int r = 1; r < 62900; ++r) out << row;
       },
       "读取表格文件失败: table too large: more than 10000000 cells"},
      // Within the bounds of a table, but six times as long as JSON text.
      {"100,000 rows of 660 \"<\" each", "escaped.csv",
       [](std::ostream& out) {
         out << "id,name\n";
         const std::string cell(660, '<');
         for (int r = 0; r < 100000; ++r) out << "S" << r << "," << cell << "\n";
       },
       "request too large: the runs take more than 128 MiB"},
      // Each run sends its entity's last row, written once and copied for
      // every later run: the copies count toward the request's bound.
      {"100,000 rows of one entity, the last of 2,000 \"<\"", "entity.csv",
       [](std::ostream& out) {
         out << "id,name\n";
         for (int r = 1; r < 100000; ++r) out << "S1,a\n";
         out << "S1," << std::string(2000, '<') << "\n";
       },
       "request too large: the runs take more than 128 MiB"},
      {"one cell of 60 MiB of \"<\"", "cell.csv",
       [](std::ostream& out) {
         out << "id,name\nS1,";
         Repeat(out, size_t{60} << 20, '<');
         out << "\n";
       },
       "request too large: the runs take more than 128 MiB"},
      {"a workbook of 20,000 entries", "many.xlsx", [](std::ostream& out) { out << Workbook(20000); },
       "打开 xlsx 失败: workbook has too many entries: more than 10000"},
      {"a workbook of 10,000 entries", "enough.xlsx", [](std::ostream& out) { out << Workbook(10000); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = env.home() / c.file;
    {
      std::ofstream out(file, std::ios::binary);
      c.write(out);
      ASSERT_TRUE(out.good());
    }
    auto r = RunWithinBudget({"workflow", "run", "-n", "echo_hello", "--table", file.string(), "--output", "json"});
    std::filesystem::remove(file);
    auto envelope = jsonv::Parse(r.out);
    ASSERT_TRUE(envelope.has_value()) << r.out << r.err;
    if (c.error.empty()) {
      ASSERT_EQ(r.exit_code, 0) << r.out;
      auto save = fp.Requests(kSave);
      ASSERT_EQ(save.size(), 1u);
      EXPECT_EQ(Compact(*jsonv::Parse(save[0].body)->get("analyseParams")->as_array()[0].get("inputs")),
                R"({"call.name":"a"})");
      continue;
    }
    EXPECT_EQ(r.exit_code, 1) << r.out;
    EXPECT_EQ(envelope->get("data")->get("error")->as_string(), c.error);
    EXPECT_TRUE(fp.Requests(kSave).empty());
  }
}

// Rows whose request would pass its bound by far are refused as the
// request is written, each within the peak it had when every run was
// written as a value of its own (345, 330 and 194 MiB), and 10 % more: an
// entity id of tens of megabytes of "<" (six bytes each as JSON text; 870
// and 590 MiB with the id quoted apart before it went into the request),
// and an entity of two rows whose inputs take more than half the bound, not
// copied for its second run (239 MiB with the copy made before its check).
TEST_F(WorkflowRunTableMemory, RequestsPastTheBoundRefusedAsWritten) {
  struct Case {
    const char* name;
    std::function<void(std::ostream&)> write;
    long peak_mib;  // the most the run may hold
  } cases[] = {
      {"an entity id of 60 MiB of \"<\"", Lts("id,name\n", size_t{60} << 20, ",a\n"), 380},
      {"an entity id of 40 MiB of \"<\"", Lts("id,name\n", size_t{40} << 20, ",a\n"), 363},
      {"a later run's copy of 90 MiB of inputs", Lts("id,name\nS1,a\nS1,", size_t{15} << 20, "\n"), 213},
  };
  const std::filesystem::path file = env.home() / "in.csv";
  const std::filesystem::path output = env.home() / "out.json";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::ofstream out(file, std::ios::binary);
      c.write(out);
      ASSERT_TRUE(out.good());
    }
    auto r = RunWithinBudgetTo({"workflow", "run", "-n", "echo_hello", "--table", file.string(), "--output", "json"},
                               output);
    EXPECT_LT(r.peak_rss_kib, c.peak_mib * 1024) << "peak of " << r.peak_rss_kib / 1024 << " MiB";
    EXPECT_EQ(r.exit_code, 1);
    const jsonv::Value* error = nullptr;
    auto envelope = jsonv::Parse(testsupport::ReadFile(output));
    if (envelope && envelope->get("data") != nullptr) error = envelope->get("data")->get("error");
    EXPECT_TRUE(error != nullptr && error->is_string() &&
                error->as_string() == "request too large: the runs take more than 128 MiB")
        << r.err.substr(0, 300);
    EXPECT_TRUE(fp.Requests(kSave).empty());
  }
}

}  // namespace
