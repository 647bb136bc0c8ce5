// A workflow's detail is bounded wherever it is read. Its inputs: workflow
// run, info, check_parameter and a task's declarations in task_info each
// refuse a detail past their bounds with an error naming it; its outputs:
// info, check_parameter and plan. The detail of 2.5 million inputs (65 MB,
// within the answer's bounds; 0.9 to 5 GiB before) and those of millions of
// outputs or of descriptions that are objects are refused within the memory
// budget, the fullest detail within the bounds is shown within it, and so
// are a task's millions of given values; one past a bound shows the same
// refusal cheaply, under the sanitizers too. An answer refused for its size
// is reported as such, never as a workflow not found.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e/data_session.h"
#include "e2e/memory_budget.h"
#include "e2e/workflow_detail_fixture.h"
#include "e2e/workflow_run_rig.h"
#include "jsonv/json.h"
#include "support/temp_dir.h"
#include "wdl/params.h"

namespace {

using wdltest::DetailOf;
using wdltest::Members;
using wdltest::ServeDetail;

constexpr const char* kTask = "/api/task/vornTask/getUserTaskById";
const char* const kTooMany = "too many inputs: more than 100000 in one workflow";

// The inputs object of `n` inputs "main.i0000000": `rule` and on.
std::string Inputs(size_t n, const char* rule = "String?") {
  return Members(n, "main.i", std::string("\"") + rule + "\"");
}

// The 2.5 million inputs (65 MB), made once for the whole test program.
const std::string& MillionsOfInputs() {
  static const std::string inputs = Inputs(2500000);
  return inputs;
}

// A project workflow's detail as the whole body: what run and info read.
std::string Detail(const std::string& inputs) {
  return R"({"workflowid":"WF1","workflowname":"wf","name":"wf","version":"1","inputs":)" + inputs + "}";
}

// A task whose workflow declares the inputs.
std::string TaskRecord(const std::string& inputs) {
  return R"({"code":0,"data":{"taskId":"T1","taskDetail":{"req":{"wfWorkflow":{"inputs":)" + inputs + "}}}}}";
}

struct Command {
  const char* name;
  std::vector<std::string> args;
  const char* error;  // the error's text, after the command's own words
};

const Command kInfo = {"workflow info", {"workflow", "info", "-n", "wf", "--output", "json"},
                       "unmarshal workflow detail: "};
const Command kCheckParameter = {"workflow check_parameter",
                                 {"workflow", "check_parameter", "-n", "wf", "--output", "json"},
                                 "unmarshal workflow detail: "};

// The four readers of a workflow's inputs. The run is given a table of
// one row; no run is submitted.
std::vector<Command> Commands(const std::string& table) {
  return {
      {"workflow run", {"workflow", "run", "-n", "wf", "--table", table, "--output", "json"},
       "unmarshal workflow detail: "},
      kInfo,
      kCheckParameter,
      {"workflow task_info", {"workflow", "task_info", "T1", "--output", "json"}, "unmarshal task detail: "},
  };
}

// Serves `inputs` to every reader.
void Serve(fake::FakePlatform& fp, const std::string& inputs) {
  fp.Reset();
  fp.On("GET", wfruntest::kBalance, fake::Answer::Json(wfruntest::Balance("100")));
  fp.On("GET", wdltest::kPerm, fake::Answer::Json(wdltest::kGranted));
  fp.On("GET", wdltest::kDetail, fake::Answer::Json(Detail(inputs)));
  fp.On("GET", kTask, fake::Answer::Json(TaskRecord(inputs)));
}

std::string TableFile(const testsupport::VornEnv& env) {
  const std::string path = (env.home() / "in.csv").string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs("id,i0000000\nS1,a\n", f);
  std::fclose(f);
  return path;
}

// The error text of a run's JSON envelope ("<none>" without one).
std::string ErrorOf(const std::string& out) {
  auto envelope = jsonv::Parse(out);
  const jsonv::Value* data = envelope ? envelope->get("data") : nullptr;
  const jsonv::Value* error = data ? data->get("error") : nullptr;
  return error != nullptr && error->is_string() ? error->as_string() : "<none>";
}

void ExpectRefused(const testsupport::RunResult& r, const Command& c, const fake::FakePlatform& fp,
                   const std::string& why = kTooMany) {
  EXPECT_EQ(r.exit_code, 1) << r.err.substr(0, 300);
  EXPECT_EQ(ErrorOf(r.out), std::string(c.error) + why) << r.out.substr(0, 300);
  EXPECT_TRUE(fp.Requests(wfruntest::kSave).empty());
}

// The three readers of a workflow's outputs, in JSON.
std::vector<Command> OutputReaders() {
  return {kInfo, kCheckParameter,
          {"workflow plan", {"workflow", "plan", "wf", "--output", "json"}, "unmarshal workflow detail: "}};
}

// Serves wf as missing from the project and as the public library's, its
// raw detail holding the members `parts` (JSON text).
void ServePublic(fake::FakePlatform& fp, const std::string& parts) {
  ServeDetail(fp, "{}");
  fp.On("GET", wdltest::kSearch,
        fake::Answer::Json(R"({"code":0,"data":{"total":1,"records":[{"name":"wf","oid":"O1"}]}})"));
  fp.On("GET", "/api/publib/vornApp/workflow/detail/O1/",
        fake::Answer::Json(R"({"code":0,"isSto":0,"data":{"item":{"appName":"wf"},"raw":{"id":"r1",)" + parts +
                           "}}}"));
}

class WorkflowInputsMemory : public testsupport::MemoryBudget {};

// Release tree only (skipped under the sanitizers): a 65 MB fixture.
TEST_F(WorkflowInputsMemory, MillionsOfInputsRefusedWithinBudget) {
  const std::string& inputs = MillionsOfInputs();
  for (const Command& c : Commands(TableFile(env))) {
    SCOPED_TRACE(c.name);
    Serve(fp, inputs);
    ExpectRefused(RunWithinBudget(c.args), c, fp);
  }
}

class WorkflowInputsBound : public ::testing::Test {
 protected:
  void SetUp() override {
    datatest::WriteSession(env, fp, "/Files", "history_enabled: false\navailable_regions:\n  - Beijing\n");
  }
  fake::FakePlatform fp;
  testsupport::VornEnv env;
};

TEST_F(WorkflowInputsBound, OneInputPastTheBoundRefusedByEachReader) {
  const std::string inputs = Inputs(wdl::kMaxWorkflowInputs + 1);
  for (const Command& c : Commands(TableFile(env))) {
    SCOPED_TRACE(c.name);
    Serve(fp, inputs);
    ExpectRefused(env.Run(c.args), c, fp);
  }
}

// The most inputs still go: a run of them is submitted.
TEST_F(WorkflowInputsBound, TheMostInputsAreRun) {
  Serve(fp, Inputs(wdl::kMaxWorkflowInputs, "String (optional)"));
  fp.On("POST", wfruntest::kSave, fake::Answer::Json(R"({"code":0,"data":"B123"})"));
  fp.On("POST", wfruntest::kTasks, fake::Answer::Json(R"({"code":0,"data":{"records":[{"taskId":"T1"}]}})"));
  auto r = env.Run({"workflow", "run", "-n", "wf", "--table", TableFile(env), "--output", "json"});
  EXPECT_EQ(r.exit_code, 0) << r.out.substr(0, 300) << r.err.substr(0, 300);
  ASSERT_EQ(fp.Requests(wfruntest::kSave).size(), 1u);
}

// ---------------------------------------------------------------- outputs,
// texts that are no strings, and answers refused for their size

// A text member of `bytes` bytes: {"t":"ttt…"}.
std::string ObjectOf(size_t bytes) { return R"({"t":")" + std::string(bytes, 't') + "\"}"; }

const std::string kTooManyOutputs = "too many outputs: more than 100000 in one workflow";
const std::string kOutputsTooLarge = "too large: the outputs of one workflow take more than 16 MiB";
const std::string kInputsTooLarge = "too large: the inputs of one workflow take more than 16 MiB";

class WorkflowDetailBound : public WorkflowInputsBound {};

// The readers of the outputs refuse a detail past the outputs' bounds, and
// each reader of the inputs counts a rule or a description that is not a
// string by its JSON text; a public workflow's detail alike.
TEST_F(WorkflowDetailBound, PastEachBoundRefusedByEachReader) {
  const size_t over = wdl::kMaxWorkflowOutputsText;
  struct Case {
    const char* name;
    std::string parts;  // the detail's members
    std::string why;
  } cases[] = {
      {"one output more", R"("outputs":)" + Members(wdl::kMaxWorkflowOutputs + 1, "main.o", R"("File")"),
       kTooManyOutputs},
      {"an output's rule", R"("outputs":{"main.o":")" + std::string(over, 'F') + "\"}", kOutputsTooLarge},
      {"an object rule", R"("inputs":{"main.i":)" + ObjectOf(over) + "}", kInputsTooLarge},
      {"an object description",
       R"("inputs":{"main.i":"String"},"input_desc":{"main.i":{"param_des":)" + ObjectOf(over) + "}}",
       kInputsTooLarge},
      // Counted by the digits the output writes, not as the 4 bytes of null.
      {"a description beyond the largest double",
       R"("inputs":{"main.i":"String"},"input_desc":{"main.i":{"param_des":1)" + std::string(over, '0') + "}}",
       kInputsTooLarge},
  };
  for (const Case& k : cases) {
    for (const Command& c : OutputReaders()) {
      SCOPED_TRACE(std::string(k.name) + ", " + c.name);
      ServeDetail(fp, DetailOf(k.parts));
      ExpectRefused(env.Run(c.args), c, fp, k.why);
    }
  }
  ServePublic(fp, cases[0].parts);
  auto r = env.Run(OutputReaders()[0].args);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(ErrorOf(r.out), "unmarshal public workflow detail: " + kTooManyOutputs);
}

// The most outputs are shown; a task reads no outputs, nor a run.
TEST_F(WorkflowDetailBound, TheMostOutputsAreShown) {
  ServeDetail(fp, DetailOf(R"("outputs":)" + Members(wdl::kMaxWorkflowOutputs, "main.o", R"("File")")));
  auto r = env.Run({"workflow", "info", "-n", "wf", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.out.substr(0, 300) << r.err.substr(0, 300);
  auto envelope = jsonv::Parse(r.out);
  ASSERT_TRUE(envelope.has_value());
  const jsonv::Value* outputs = envelope->get("data") ? envelope->get("data")->get("outputs") : nullptr;
  ASSERT_TRUE(outputs != nullptr && outputs->is_array());
  EXPECT_EQ(outputs->as_array().size(), wdl::kMaxWorkflowOutputs);
  EXPECT_EQ(jsonv::Write(outputs->as_array().back()), R"({"name":"o0099999","required":true,"type":"File"})");
}

// An answer past the client's bound of values is refused by the look-up
// and reported by each reader, as the run reports it, never as a workflow
// not found.
TEST_F(WorkflowDetailBound, AnswerOfTooManyValuesSaysWhy) {
  std::string zeros(2 * jsonv::kMaxValues, '0');
  for (size_t i = 1; i < zeros.size(); i += 2) zeros[i] = ',';
  zeros.back() = ']';
  const std::string why = "too many values: more than " + std::to_string(jsonv::kMaxValues) + " in one JSON text";
  for (const Command& c : OutputReaders()) {
    SCOPED_TRACE(c.name);
    ServeDetail(fp, DetailOf(R"("x":[)" + zeros));
    auto r = env.Run(c.args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_THAT(ErrorOf(r.out), ::testing::StartsWith(
                                    "Internal system error: parse response: unmarshal response JSON: " + why));
  }
}

class WorkflowDetailMemory : public testsupport::MemoryBudget {
 protected:
  // Runs vorn with its output in a file, its peak checked; the output.
  std::string Output(const std::vector<std::string>& args, int exit_code) {
    const std::filesystem::path out = env.home() / "out.txt";
    auto r = RunWithinBudgetTo(args, out);
    EXPECT_EQ(r.exit_code, exit_code) << r.err.substr(0, 300);
    return testsupport::ReadFile(out);
  }
};

// Release tree only: 2,000,000 outputs (60 MB; 2.1 GiB before).
TEST_F(WorkflowDetailMemory, MillionsOfOutputsRefusedWithinBudget) {
  ServeDetail(fp, DetailOf(R"("outputs":)" + Members(2000000, "main.o", R"("Array[File]")")));
  for (const Command& c : OutputReaders()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf(Output(c.args, 1)), c.error + kTooManyOutputs);
  }
}

// Release tree only: 100,000 inputs whose descriptions, or whose rules, are
// objects of 600 bytes (62 to 66 MB; 530 MiB before).
TEST_F(WorkflowDetailMemory, TextsThatAreObjectsRefusedWithinBudget) {
  const std::string object = ObjectOf(590);
  const std::string parts[] = {
      R"("inputs":)" + Inputs(100000) + R"(,"input_desc":)" +
          Members(100000, "main.i", R"({"param_des":)" + object + "}"),
      R"("inputs":)" + Members(100000, "main.i", object)};
  for (const std::string& p : parts) {
    ServeDetail(fp, DetailOf(p));
    for (const Command& c : OutputReaders()) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(ErrorOf(Output(c.args, 1)), c.error + kInputsTooLarge);
    }
  }
}

// Release tree only: the fullest detail the bounds let through, built of
// many short texts that each take memory of their own: 100,000 inputs with
// a type, a default and a description, 100,000 outputs of long types (38 MB).
// Every reader shows it in every form.
TEST_F(WorkflowDetailMemory, FullestDetailShownWithinBudget) {
  const std::string rule = R"("Stringgggggggggggggg (optional, default = )" + std::string(48, 'd') + ")\"";
  std::string inputs = "{", descriptions = "{";
  for (size_t i = 0; i < wdl::kMaxWorkflowInputs; ++i) {
    const std::string name = std::string(i ? "," : "") + "\"main.input_name_" + std::to_string(10000000 + i) + "\":";
    inputs += name + rule;
    descriptions += name + R"({"param_des":")" + std::string(48, 'e') + "\"}";
  }
  ServeDetail(fp, DetailOf(R"("inputs":)" + inputs + R"(},"input_desc":)" + descriptions + R"(},"outputs":)" +
                           Members(wdl::kMaxWorkflowOutputs, "main.o", "\"F" + std::string(140, 'e') + "\"")));
  const std::pair<const char*, const char*> runs[] = {
      {"info", "table"}, {"info", "json"}, {"check_parameter", "table"}, {"check_parameter", "json"},
      {"check_parameter", "ndjson"}};
  for (const auto& [command, form] : runs) {
    SCOPED_TRACE(std::string(command) + " " + form);
    const std::string out = Output({"workflow", command, "-n", "wf", "--output", form}, 0);
    EXPECT_NE(out.find("input_name_10099999"), std::string::npos);
  }
  EXPECT_NE(Output({"workflow", "plan", "wf"}, 0).find("step1"), std::string::npos);
}

// Release tree only: a task of 4,190,000 given values (59 MB; 558 MiB
// before) shows those of its declarations.
TEST_F(WorkflowDetailMemory, TaskOfMillionsOfGivenValuesWithinBudget) {
  std::string given = Members(4190000, "m.", "7");
  fp.Reset();
  fp.On("GET", kTask,
        fake::Answer::Json(R"({"code":0,"data":{"taskId":"T1","taskDetail":{"req":{"wfWorkflow":{"inputs":)"
                           R"({"m.0000000":"Int","m.4189999":"Int","m.x":"String"}},)"
                           R"("analyseParam":{"inputs":)" + given + "}}}}}"));
  given = std::string();
  fp.On("GET", "/api/task/vornTask/getOldTaskOutput", fake::Answer::Json(R"({"code":0,"data":[]})"));
  fp.On("POST", "/api/task/bioc/getJobStepInfo", fake::Answer::Json(R"({"code":0,"data":{}})"));
  auto envelope = jsonv::Parse(Output({"workflow", "task_info", "T1", "-o", "json"}, 0));
  ASSERT_TRUE(envelope.has_value());
  const jsonv::Value* inputs = envelope->get("data") ? envelope->get("data")->get("inputs") : nullptr;
  ASSERT_NE(inputs, nullptr);
  EXPECT_EQ(jsonv::Write(*inputs), R"([{"type":"Int","value":"7","variable":"0000000"},)"
                                   R"({"type":"Int","value":"7","variable":"4189999"},)"
                                   R"({"type":"String","value":"-","variable":"x"}])");
}

// Release tree only: an answer past 64 MiB, from the project or from the
// public library, is reported as the run reports it, never as a workflow
// not found.
TEST_F(WorkflowDetailMemory, AnswerPast64MiBSaysWhy) {
  const std::string big = R"({"name":"wf","x":")" + std::string(size_t{64} << 20, 'x') + "\"}";
  const std::string why = "Internal system error: parse response: read response body: answer body exceeds the "
                          "limit of 64 MiB";
  ServeDetail(fp, big);
  for (const Command& c : OutputReaders()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf(Output(c.args, 1)), why);
  }
  ServePublic(fp, R"("x":1)");
  fp.On("GET", "/api/publib/vornApp/workflow/detail/O1/", fake::Answer::Json(big));
  EXPECT_EQ(ErrorOf(Output(OutputReaders()[0].args, 1)), why);
}

}  // namespace
