// vorn analysis consume: an offline task's CPU and memory samples, charted
// for the terminal and returned as they are for machines.
#include <ostream>

#include "client/client.h"
#include "cmd/analysis/shared.h"
#include "cmd/commands.h"
#include "codes/try.h"
#include "output/line_chart.h"
#include "task/batch.h"
#include "task/consume.h"

namespace cmd {
namespace {

// Charts an offline task's resource samples. One request is made for each metric in
// task::kMetrics, and a failed one ends the command before anything is emitted. The samples then
// go two ways: unchanged into the payload's metrics map, and as a drawn chart into the closure
// that Emit gets as the table form. Consume runs after the argument check, which is why it can
// take the first argument without testing for one.
constexpr const char* kLong =
    "Query CPU/memory resource consumption of the specified offline task and plot a time-series chart.\n\n"
    "Examples:\n"
    "  vorn analysis consume 2085665045460115458\n"
    "  vorn analysis consume 2085665045460115458 --output json";

constexpr int kChartWidth = 80;
constexpr int kChartHeight = 15;

schema::Spec Spec() {
  return {.command = "analysis consume",
          .description = "Query resource consumption of an offline task",
          .parameters = {{"task-id", "string", true, "Offline task ID"}},
          .output_schema = schema::TypeMap({{"task_id", "string"}, {"metrics", "object"}})};
}

RunResult Consume(const Run& run) {
  // The project itself is not used here; the call makes the command stop with an error when there
  // is no current project.
  VORN_TRY(CurrentProject(run.ctx));
  const std::string& id = run.args.front();
  if (auto bad = task::FirstNonNumericTaskID(id)) {
    return tl::unexpected(codes::Error::Plain(task::NonNumericTaskIDMessage(*bad)));
  }

  jsonv::Object metrics = jsonv::Object::Map();
  std::vector<std::string> charts;
  for (const task::Metric& m : task::kMetrics) {
    VORN_TRY_ASSIGN(auto samples, task::FetchSamples(*run.ctx.client, m, id));
    std::vector<double> series = task::SeriesOf(samples);
    // A metric without points gets neither a chart nor a key in metrics, so a task without samples
    // yields an empty map.
    if (series.empty()) continue;
    charts.push_back(output::LineChart(task::ReplaceInf(std::move(series)),
                                       {.caption = task::ChartCaption(m), .width = kChartWidth,
                                        .height = kChartHeight}));
    // The move must come last, since SeriesOf has to read the samples first. Infinities are
    // replaced in the chart's copy alone.
    metrics.set(m.name, std::move(samples));
  }

  jsonv::Object payload = jsonv::Object::Map();
  payload.set("task_id", id);
  payload.set("metrics", std::move(metrics));
  // The closure owns the finished charts and ignores the payload it is handed.
  auto table = [charts = std::move(charts)](std::ostream& w, const jsonv::Value&) -> output::EmitResult {
    for (const auto& chart : charts) w << chart << "\n";
    return {};
  };
  return Emit(run, payload, {output::WithExitCode(0), output::WithTable(table)});
}

}  // namespace

CommandDef AnalysisConsume() {
  return {.use = "consume <task-id>",
          .short_help = "Query resource consumption of an offline task",
          .long_help = kLong,
          .args = SchemaAwareExactArgs(1),
          .schema = Spec,
          .run = Consume};
}

}  // namespace cmd
