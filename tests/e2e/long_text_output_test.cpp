// JSON and NDJSON output is written as it is made: texts of tens of
// megabytes that escape six-fold ("<" is written \u003c) go out within
// 300 MiB, in a 1 GiB address space, from a workflow's detail (its
// description, its WDL source, every part near its bound at once) and from
// a task's given values. Release tree only (memory_budget.h).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/memory_budget.h"
#include "e2e/workflow_detail_fixture.h"
#include "wdl/params.h"

namespace {

using ::testing::HasSubstr;
using wdltest::DetailOf;
using wdltest::Members;
using wdltest::ServeDetail;

constexpr long kPeakKiB = 300 * 1024;
const std::string kLt = "\\u003c";  // "<" as the writer escapes it

// A text of `n` "<" as JSON text.
std::string Lts(size_t n) { return "\"" + std::string(n, '<') + "\""; }

// The text of the file at `path` with each run of `unit` written as
// "[<count>]": read a megabyte at a time, so that an output of hundreds of
// megabytes never stands whole in this process.
std::string Squeezed(const std::filesystem::path& path, const std::string& unit) {
  std::ifstream in(path, std::ios::binary);
  std::string out, pending;
  size_t run = 0;
  std::vector<char> chunk(size_t{1} << 20);
  for (bool more = true; more;) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    more = in.gcount() > 0;
    pending.append(chunk.data(), static_cast<size_t>(in.gcount()));
    size_t i = 0;
    for (; i + unit.size() <= pending.size() || (!more && i < pending.size()); ++i) {
      if (pending[i] == unit[0] && pending.compare(i, unit.size(), unit) == 0) {
        ++run;
        i += unit.size() - 1;
        continue;
      }
      if (run > 0) out += "[" + std::to_string(run) + "]";
      run = 0;
      out += pending[i];
    }
    pending.erase(0, i);
  }
  if (run > 0) out += "[" + std::to_string(run) + "]";
  return out;
}

// What stands between a member's name and a text of it in `form`'s output.
std::string Colon(const std::string& form) { return form == "json" ? "\": \"" : "\":\""; }

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

class LongTextOutput : public testsupport::MemoryBudget {
 protected:
  // Runs vorn with its output in a file, its peak held to kPeakKiB; the
  // output with its runs of "\u003c" squeezed.
  std::string Output(const std::vector<std::string>& args) {
    const std::filesystem::path out = env.home() / "out.txt";
    auto r = RunWithinBudgetTo(args, out);
    EXPECT_EQ(r.exit_code, 0) << r.err.substr(0, 300);
    EXPECT_LT(r.peak_rss_kib, kPeakKiB) << "peak of " << r.peak_rss_kib / 1024 << " MiB";
    std::string squeezed = Squeezed(out, kLt);
    std::filesystem::remove(out);
    return squeezed;
  }
};

// A detail whose description or WDL source is 63 MiB of "<" (378 MiB as
// JSON text; 707 MiB when the text was written whole before it went out),
// shown whole in either JSON form.
TEST_F(LongTextOutput, DetailOfOneLongText) {
  const size_t n = size_t{63} << 20;
  const std::string lts = "[" + std::to_string(n) + "]";
  for (const char* member : {"description", "source_content"}) {
    ServeDetail(fp, DetailOf(R"("is_public_wdl":"yes",")" + std::string(member) + "\":" + Lts(n)));
    SCOPED_TRACE(member);
    EXPECT_THAT(Output({"workflow", "info", "-n", "wf", "--output", "json"}),
                HasSubstr("\n    \"" + std::string(member) + "\": \"" + lts + "\""));
    const std::string lines = Output({"workflow", "info", "-n", "wf", "--output", "ndjson"});
    EXPECT_THAT(lines, HasSubstr(",\"" + std::string(member) + "\":\"" + lts + "\""));
    EXPECT_THAT(lines,
                ::testing::EndsWith("}\n{\"status\":\"end\",\"summary\":{\"failed\":0,\"success\":1,\"total\":1}}\n"));
  }
}

// Every part of a detail near its bound at once: 100,000 inputs whose
// defaults and descriptions, and 100,000 outputs whose names, hold "<" to
// 16 MiB each, a description and a WDL source of 13 MiB of "<" (an answer
// of 64 MB, 330 MB as JSON text; 696 MiB before).
TEST_F(LongTextOutput, FullestDetailOfLongTexts) {
  const size_t n = wdl::kMaxWorkflowInputs;
  const std::string rule = "\"String (optional, default = " + std::string(70, '<') + ")\"";
  ServeDetail(fp, DetailOf(R"("is_public_wdl":"yes","inputs":)" + Members(n, "main.i", rule) + R"(,"input_desc":)" +
                           Members(n, "main.i", R"({"param_des":)" + Lts(50) + "}") + R"(,"outputs":)" +
                           Members(n, "main.o" + std::string(140, '<'), R"("File")") + R"(,"description":)" +
                           Lts(size_t{13} << 20) + R"(,"source_content":)" + Lts(size_t{13} << 20)));
  for (const std::string form : {"json", "ndjson"}) {
    SCOPED_TRACE(form);
    const std::string out = Output({"workflow", "info", "-n", "wf", "--output", form});
    EXPECT_EQ(Count(out, "\"default" + Colon(form) + "[70]\""), n);
    EXPECT_EQ(Count(out, "\"description" + Colon(form) + "[50]\""), n);
    EXPECT_EQ(Count(out, "\"name" + Colon(form) + "o[140]"), n);
    EXPECT_EQ(Count(out, Colon(form) + "[13631488]\""), 2u);
  }
}

// A task of 100,000 given values of 400 "<" each (40 MB; 240 MB as JSON
// text; 409 MiB before).
TEST_F(LongTextOutput, TaskOfLongGivenValues) {
  const size_t n = wdl::kMaxWorkflowInputs;
  fp.Reset();
  fp.On("GET", "/api/task/vornTask/getUserTaskById",
        fake::Answer::Json(R"({"code":0,"data":{"taskId":"T1","taskDetail":{"req":{"wfWorkflow":{"inputs":)" +
                           Members(n, "m.", R"("String")") + R"(},"analyseParam":{"inputs":)" +
                           Members(n, "m.", Lts(400)) + "}}}}}"));
  fp.On("GET", "/api/task/vornTask/getOldTaskOutput", fake::Answer::Json(R"({"code":0,"data":[]})"));
  fp.On("POST", "/api/task/bioc/getJobStepInfo", fake::Answer::Json(R"({"code":0,"data":{}})"));
  for (const std::string form : {"json", "ndjson"}) {
    SCOPED_TRACE(form);
    const std::string out = Output({"workflow", "task_info", "T1", "--output", form});
    EXPECT_EQ(Count(out, "\"value" + Colon(form) + "[400]\""), n);
    EXPECT_THAT(out, HasSubstr("\"variable" + Colon(form) + "0099999\""));
  }
}

}  // namespace
