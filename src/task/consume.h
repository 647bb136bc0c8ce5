#pragma once
// The CPU and memory samples of an offline task, and the series charted
// from them.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "client/client.h"
#include "codes/cli_error.h"
#include "jsonv/value.h"

namespace task {

struct Metric {
  const char* name;     // "cpu": the key of the output and the path element's stem
  const char* caption;  // the word of the chart's caption
};

// The metrics in the order they are fetched and charted.
inline constexpr std::array<Metric, 2> kMetrics = {{{"cpu", "CPU"}, {"memory", "内存"}}};

// "<word> (时间→%)"
std::string ChartCaption(const Metric& m);

// The samples of one metric: "values" of the answer's data, each sample a
// list of numbers (or null), every number a floating one.
using Samples = jsonv::Array;

// POST ".../subTask/<metric>Info/<task id>" (the id escaped as one path
// segment) with the domain headers, idempotent, no body, no module word. A
// client error comes back unchanged; data that does not decode fails with
// 81301 {"error": "unmarshal <metric> info: ..."}.
tl::expected<Samples, codes::CliError> FetchSamples(client::Client& http, const Metric& m, const std::string& task_id);
tl::expected<Samples, std::string> DecodeSamples(const jsonv::Value& data);

// The second number of every sample holding at least two, in order.
std::vector<double> SeriesOf(const Samples& samples);

// The series with every +Inf replaced by the second largest distinct other
// value (the only one when there is one); unchanged when it holds no +Inf or
// no other value. NaN takes no part in the ranking.
std::vector<double> ReplaceInf(std::vector<double> series);

}  // namespace task
