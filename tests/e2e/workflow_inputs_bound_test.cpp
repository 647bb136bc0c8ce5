// A workflow's inputs are bounded wherever they are read: workflow run,
// info, check_parameter and a task's declarations in task_info each refuse
// a detail past the bound with an error naming it. The detail of 2.5
// million inputs (65 MB, within the answer's bounds; 0.9 to 5 GiB before)
// is refused within the memory budget; one input past the bound shows the
// same refusal cheaply, under the sanitizers too.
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
#include "wdl/params.h"

namespace {

constexpr const char* kTask = "/api/task/vornTask/getUserTaskById";
const char* const kTooMany = "too many inputs: more than 100000 in one workflow";

// The inputs object of `n` inputs "main.i0000000": `rule` and on.
std::string Inputs(size_t n, const char* rule = "String?") {
  std::string s = "{";
  for (size_t i = 0; i < n; ++i) {
    const std::string number = std::to_string(i);
    s += i ? ",\"main.i" : "\"main.i";
    s.append(7 - std::min<size_t>(7, number.size()), '0');
    s += number + "\":\"" + rule + "\"";
  }
  return s + "}";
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

// The four readers of a workflow's inputs. The run is given a table of
// one row; no run is submitted.
std::vector<Command> Commands(const std::string& table) {
  return {
      {"workflow run", {"workflow", "run", "-n", "wf", "--table", table, "--output", "json"},
       "unmarshal workflow detail: "},
      {"workflow info", {"workflow", "info", "-n", "wf", "--output", "json"}, "unmarshal workflow detail: "},
      {"workflow check_parameter", {"workflow", "check_parameter", "-n", "wf", "--output", "json"},
       "unmarshal workflow detail: "},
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

void ExpectRefused(const testsupport::RunResult& r, const Command& c, const fake::FakePlatform& fp) {
  EXPECT_EQ(r.exit_code, 1) << r.err.substr(0, 300);
  auto envelope = jsonv::Parse(r.out);
  ASSERT_TRUE(envelope.has_value()) << r.out.substr(0, 300);
  const jsonv::Value* error = envelope->get("data") ? envelope->get("data")->get("error") : nullptr;
  ASSERT_NE(error, nullptr) << r.out.substr(0, 300);
  EXPECT_EQ(error->as_string(), std::string(c.error) + kTooMany);
  EXPECT_TRUE(fp.Requests(wfruntest::kSave).empty());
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

}  // namespace
