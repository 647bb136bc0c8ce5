// The workflow task pieces: durations, status labels, job steps and names,
// log texts, inputs and outputs of a task, and the batch reports.
#include <gtest/gtest.h>

#include "jsonv/json.h"
#include "wdl/job_steps.h"
#include "wdl/task_batch.h"
#include "wdl/task_info.h"
#include "wdl/task_list.h"
#include "wdl/task_logs.h"

namespace {

// Runs the task helpers on literal inputs and compares their exact results, mostly through tables
// in which a nullptr expectation marks input that must be refused. J turns JSON text into the
// values the decoders take. Malformed text is recorded as a failure and a default value comes
// back, so an empty result is not dereferenced. Steps builds the one step map that the filter,
// look-up and ordering checks share. Each test makes its own data, so their order does not matter.
jsonv::Value J(const char* text) {
  auto v = jsonv::Parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : jsonv::Value();
}

// The hours are not folded into days, and the sign sits on each part: 10:00:00 back to 08:59:59 is
// -3601 seconds, giving -1h 0m -1s. The fraction is cut from the difference, not from each time:
// 00.9 to 01.1 is 0.2 seconds and gives 0s, where cutting both times first would give 1s.
TEST(WdlTasks, TimeDifference) {
  struct Case {
    const char* start;
    const char* end;
    const char* want;  // nullptr: an error
  } cases[] = {
      {"2024-05-01 10:00:00", "2024-05-02 11:01:01", "25h 1m 1s"},
      {"2024-05-01 10:00:00", "2024-05-01 08:59:59", "-1h 0m -1s"},
      {"2024-05-01 10:00:00.9", "2024-05-01 10:00:01.1", "0h 0m 0s"},  // fractions cut, not rounded
      {"2024-05-01 10:00:00", "2024-05-01 10:00:59.999", "0h 0m 59s"},
      {"2024-02-28 23:00:00", "2024-03-01 00:00:00", "25h 0m 0s"},  // leap day
      {"2024-05-01T10:00:00", "2024-05-01 10:00:00", nullptr},
      {"2024-05-01 10:00:00", "2024-05-01 10:00:00Z", nullptr},
      {"2024-05-01 10:00", "2024-05-01 10:00:00", nullptr},
      {"2024-02-30 10:00:00", "2024-05-01 10:00:00", nullptr},
      {"2024-05-01 10:00:00.", "2024-05-01 10:00:00", nullptr},
  };
  for (const auto& c : cases) {
    auto got = wdl::TimeDifference(c.start, c.end);
    if (c.want == nullptr) {
      EXPECT_FALSE(got.has_value()) << c.start << " " << c.end;
    } else {
      // A failed parse shows up as the text <error> in the comparison, instead of reading a value
      // that is not there.
      EXPECT_EQ(got.value_or("<error>"), c.want) << c.start << " " << c.end;
    }
  }
}

// Status labels are matched by exact case, so "Submitted" is translated while "submitted" comes
// back unchanged.
TEST(WdlTasks, RowsLabelsAndDashes) {
  EXPECT_EQ(wdl::TaskStatusName("Submitted"), "已提交");
  EXPECT_EQ(wdl::TaskStatusName("completed_no_store"), "完成（无文件入仓）");
  EXPECT_EQ(wdl::TaskStatusName("submitted"), "submitted");
  // A key that is present keeps its text, even when empty or blank, and only missing keys become
  // "-". The finish time "x" is passed on as given although no duration can be computed from it,
  // and the number 12.5 becomes text.
  EXPECT_EQ(jsonv::Write(wdl::WdlTaskItem(J(R"({"taskId":"","status":"","sampleId":" ","expense":12.5,)"
                                            R"("createTime":"2024-05-01 10:00:00","taskFinishTime":"x"})"))),
            R"({"task_id":"","sample_id":" ","status":"","expense":"12.5","wf_name":"-","wf_version":"-",)"
            R"("create_user":"-","create_time":"2024-05-01 10:00:00","duration":"-","finish_time":"x","memo":"-"})");
}

// One date without "~" fills both ends of the range. A trailing "~" leaves endTime present but
// empty, blanks around the dates are kept, and a second "~" is refused.
TEST(WdlTasks, ListBodyTimeRange) {
  struct Case {
    const char* time;
    const char* want;  // nullptr: refused
  } cases[] = {
      {"", R"({"projectId":"P"})"},
      {"2024-05-01", R"({"endTime":"2024-05-01","projectId":"P","startTime":"2024-05-01"})"},
      {"2024-05-01~", R"({"endTime":"","projectId":"P","startTime":"2024-05-01"})"},
      {" a ~ b ", R"({"endTime":" b ","projectId":"P","startTime":" a "})"},
      {"a~b~c", nullptr},
  };
  for (const auto& c : cases) {
    auto body = wdl::BuildWdlTaskListBody({.project = "P", .time = c.time});
    if (c.want == nullptr) {
      // Stops the test here, since reading error() from a body that holds a value would be
      // invalid.
      ASSERT_FALSE(body.has_value());
      EXPECT_EQ(body.error().CliCode(), 81001);
      EXPECT_EQ(body.error().Error(), "Task list query failed: --time 参数格式错误");
    } else {
      ASSERT_TRUE(body.has_value()) << c.time;
      EXPECT_EQ(jsonv::Write(jsonv::Value(*body)), c.want);
    }
  }
}

// The name is split at its last hyphen and the one-based shard number becomes a zero-based index:
// "my-step-3" gives step "my-step" and index 2. So "align-0" has no valid index and is refused, as
// is a hyphen followed by no number. A plus sign and leading zeros are accepted, but a blank or an
// overflowing number is not.
TEST(WdlJobSteps, ParseNameFilter) {
  struct Case {
    const char* name;
    const char* step;  // nullptr: refused
    int64_t index;     // -1: none
  } cases[] = {
      {"align", "align", -1},   {"align-2", "align", 1}, {"align-0", nullptr, 0}, {"align-x", nullptr, 0},
      {"align-", nullptr, 0},   {"my-step-3", "my-step", 2}, {"-2", "", 1},       {"a-+02", "a", 1},
      {"a-99999999999999999999", nullptr, 0}, {"a- 2", nullptr, 0},
  };
  for (const auto& c : cases) {
    auto got = wdl::ParseNameFilter(c.name);
    if (c.step == nullptr) {
      ASSERT_FALSE(got.has_value()) << c.name;
      EXPECT_EQ(got.error(), "指定线程数有误");
      continue;
    }
    ASSERT_TRUE(got.has_value()) << c.name;
    EXPECT_EQ(got->step, c.step);
    // An absent index is read as -1, which no parsed shard number can give because counting starts
    // at 1.
    EXPECT_EQ(got->shard_index.value_or(-1), c.index) << c.name;
  }
}

// The map covers the uneven shapes the checks rely on: two shards of which only the second has
// stderr, a nested step submitted a day earlier, and a step without shards.
wdl::StepMap Steps() {
  auto steps = wdl::DecodeStepMap(
      J(R"({"wf.align":[{"stdout":"/w/a/stdout","submittime":"2024-01-02 10:00:00","executionStatus":"Done"},)"
        R"({"stdout":"/w/b/stdout","stderr":"/w/b/stderr"}],)"
        R"("wf.sub.realign":[{"submittime":"2024-01-01 09:00:00"}],"wf.empty":[]})"));
  EXPECT_TRUE(steps.has_value());
  return steps.value_or(wdl::StepMap{});
}

// A step name need not be the whole key: "align" picks both wf.align and wf.sub.realign. The index
// must then fit every step picked, so index 1 suits the two shards of wf.align but fails on the
// single shard of wf.sub.realign. Error texts list the permitted shard numbers counted from 1, and
// list nothing for a step without shards.
TEST(WdlJobSteps, FilterPathsLabelsAndOrder) {
  const wdl::StepMap steps = Steps();
  struct Case {
    const char* step;
    int64_t index;       // -1: none
    const char* want;    // the kept keys and shard counts, or the error
  } cases[] = {
      {"align", -1, "wf.align:2 wf.sub.realign:1"},
      {"align", 1, "wf.sub.realign的线程数取值范围为1"},
      {"wf.align", 1, "wf.align:1"},
      {"zzz", -1, "未找到步骤：zzz"},
      {"empty", 0, "wf.empty的线程数取值范围为"},
      {"", 0, "wf.empty的线程数取值范围为"},  // an empty name matches every step
  };
  for (const auto& c : cases) {
    auto got = wdl::FilterStepData(steps, c.step, c.index < 0 ? std::nullopt : std::optional<int64_t>(c.index));
    std::string text;
    if (got) {
      for (const auto& [key, shards] : *got) text += (text.empty() ? "" : " ") + key + ":" + std::to_string(shards.size());
    } else {
      text = got.error();
    }
    EXPECT_EQ(text, c.want) << c.step;
  }
  EXPECT_EQ(wdl::GetKeyEndswithValue(steps, "wf.align", 1, "stderr").value(), "/w/b/stderr");
  // A field the shard lacks gives empty text, whereas an index past the last shard or an unknown
  // step is an error.
  EXPECT_EQ(wdl::GetKeyEndswithValue(steps, "wf.align", 0, "stderr").value(), "");
  EXPECT_EQ(wdl::GetKeyEndswithValue(steps, "wf.align", 2, "stdout").error(), "wf.align的线程数取值范围为1 2");
  EXPECT_EQ(wdl::GetKeyEndswithValue(steps, "x", 0, "stdout").error(), "未找到步骤：x");

  EXPECT_EQ(wdl::WorkflowStepLabel("align"), "align");
  EXPECT_EQ(wdl::WorkflowStepLabel("wf.align"), "wf.align");
  // The middle part of a nested name is dropped; names of one or two parts stay as they are.
  EXPECT_EQ(wdl::WorkflowStepLabel("wf.sub.align"), "wf.align");
  std::string order;
  for (const auto* e : wdl::StepsBySubmitTime(steps)) order += e->first + " ";
  // Earliest submit time first: January 1 precedes January 2 although the keys sort the other way,
  // and the step with no shards, hence no time, comes last.
  EXPECT_EQ(order, "wf.sub.realign wf.align wf.empty ");

  EXPECT_FALSE(wdl::DecodeStepMap(J(R"({"a":[{"stdout":1}]})")).has_value());
  EXPECT_FALSE(wdl::DecodeStepMap(J(R"({"a":{}})")).has_value());
  EXPECT_TRUE(wdl::DecodeStepMap(J(R"({})"))->empty());
}

// Text is returned as it is, an object with a "data" key gives that value, and null gives empty
// text. Other values are written back as JSON.
TEST(WdlTaskLogs, ExtractLogContentAndFiles) {
  struct Case {
    const char* data;
    const char* want;
  } cases[] = {
      {R"("line\n")", "line\n"},         {R"({"data":"wrapped"})", "wrapped"}, {R"({"data":null})", ""},
      {R"({"other":1})", R"({"other":1})"}, {"null", ""},                       {"[1,\"<a>\"]", "[1,\"<a>\"]"},
      {"12", "12"},
  };
  for (const auto& c : cases) EXPECT_EQ(wdl::ExtractLogContent(J(c.data)), c.want) << c.data;

  EXPECT_TRUE(wdl::DecodeIntermediateFiles(J(R"([{"fileName":"a","fileSize":4096,"isDirectory":true}])")));
  // The size must be written as a plain integer: 1e3 is refused although it equals 1000. A number
  // does not pass for a boolean, nor a single object for the list.
  for (const char* bad : {R"([{"fileSize":1.5}])", R"([{"fileSize":1e3}])", R"([{"fileSize":"4"}])",
                          R"([{"isDirectory":1}])", R"({"fileName":"a"})"}) {
    EXPECT_FALSE(wdl::DecodeIntermediateFiles(J(bad)).has_value()) << bad;
  }
  EXPECT_TRUE(wdl::IsBookkeepingFile("stdout.check"));
  EXPECT_FALSE(wdl::IsBookkeepingFile("Stdout"));
}

TEST(WdlTaskInfo, InputsAndOutputCategories) {
  const auto record = J(R"({"taskDetail":{"req":{"wfWorkflow":{"inputs":{"wf.ref":"File? remark",)"
                        R"("wf.sub.x":"Int","wf.b":7,"w":"Array[String]+ "}},)"
                        R"("analyseParam":{"inputs":{"wf.sub.x":1234567,"wf.b":[1,"a"],"w":null}}}}})");
  std::vector<std::string> got;
  for (const auto& in : wdl::ExtractWdlTaskInputs(record.as_object())) {
    got.push_back(in.variable + "|" + in.type + "|" + in.value);
  }
  // Names lose their first dotted part and the rows are ordered by what remains. The type ends
  // before "?" or a blank, and a type that is not text is left empty. A missing value gives "-"
  // but an explicit null gives "<nil>", and 1234567 is written in exponent form.
  EXPECT_EQ(got, (std::vector<std::string>{"b||[1 a]", "ref|File|-", "sub.x|Int|1.234567e+06",
                                           "w|Array[String]+|<nil>"}));
  EXPECT_TRUE(wdl::ExtractWdlTaskInputs(J(R"({"taskDetail":{"req":[]}})").as_object()).empty());

  // The category comes from the first folder, cut at its underscore, and a folder wins over the
  // given extension. Without a folder the given extension is used in its own case, then the one in
  // the name. "trail." has nothing after its dot, so the whole name serves.
  struct Case {
    const char* name;
    const char* ext;
    const char* category;
    const char* file;
  } cases[] = {
      {"Analysis_Report/summary/report.html", "", "Analysis", "report.html"},
      {"result.bam", "", "bam", "result.bam"},
      {"README", "", "README", "README"},
      {"x.vcf", "VCF", "VCF", "x.vcf"},
      {"trail.", "", "trail.", "trail."},
      {"dir/a", "txt", "dir", "a"},
  };
  for (const auto& c : cases) {
    auto out = wdl::BuildWdlTaskOutputs({{c.name, c.ext}});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].category, c.category) << c.name;
    EXPECT_EQ(out[0].file_name, c.file) << c.name;
  }
}

// The success count is taken from the answer, but the names are the requested ids minus the failed
// ones, so an answer of 0 without failures still names W1 and W2. A failure text gets its id in
// front unless it already starts with it.
TEST(WdlTaskBatch, Reports) {
  EXPECT_EQ(wdl::DedupeNonEmptyStrings({"W1", "", "W2", "W1"}), (std::vector<std::string>{"W1", "W2"}));

  struct Case {
    wdl::BatchAnswer answer;
    const char* message;
  } cases[] = {
      {{1, {{"W2", "W2 is running"}}}, "成功操作1个任务 W1\n失败操作1个任务\nW2 is running"},
      {{1, {{"W2", "already running"}}}, "成功操作1个任务 W1\n失败操作1个任务\nW2 already running"},
      {{1, {{"W2", ""}}}, "成功操作1个任务 W1\n失败操作1个任务\nW2 "},
      {{0, {}}, "成功操作0个任务 W1 W2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wdl::BuildWdlStartReport({"W1", "W2"}, c.answer).message, c.message);
  }
  const auto report = wdl::BuildWdlStartReport({"W1", "W2"}, {1, {{"W2", "W2 is running"}}});
  EXPECT_EQ(report.success, "成功操作1个任务 W1\n失败操作1个任务");
  EXPECT_EQ(report.failed, "W2 is running");

  const codes::CliError none = wdl::NoWdlTaskExists({"W9", "W8"});
  EXPECT_EQ(none.CliCode(), 30901);
  EXPECT_EQ(none.Hint("en"), "Task(s) W9, W8 do not exist");
  EXPECT_EQ(none.Hint("zh"), "Task W9, W8 does not exist");

  std::string items;
  // Results follow the order of the request. An id found in neither list counts as cancelled.
  for (const auto& it : wdl::BuildWdlCancelResultItems({"W1", "W2", "W3"}, {"W2"}, {"W3"})) {
    items += it.task_id + " " + it.status + " " + it.message + "\n";
  }
  EXPECT_EQ(items, "W1 success -\nW2 failed Task not found\nW3 failed Task cannot be cancelled\n");
}

}  // namespace
