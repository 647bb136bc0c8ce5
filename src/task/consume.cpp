#include "task/consume.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "client/text.h"
#include "codes/names.h"
#include "codes/try.h"
#include "jsonv/members.h"

namespace task {


namespace {

constexpr const char* kSamplesPath = "/mirabook/api/vorn/offline/subTask/";

}  // namespace

std::string ChartCaption(const Metric& m) { return std::string(m.caption) + " (时间→%)"; }

tl::expected<Samples, std::string> DecodeSamples(const jsonv::Value& data) {
  Samples out;
  if (data.is_null()) return out;
  VORN_TRY_ASSIGN(auto o, jsonv::AsObject(data, "(data)"));
  const jsonv::Value* values = o->find("values");
  if (values == nullptr || values->is_null()) return out;
  // Missing or null "values" has already given an empty result above, so only a present value of
  // another type is an error.
  if (!values->is_array()) return tl::unexpected(jsonv::Mismatch(*values, "values", "[][]float64"));
  for (const auto& sample : values->as_array()) {
    // A null sample keeps its place in the list; SeriesOf passes over it later because it is not
    // an array.
    if (sample.is_null()) {
      out.emplace_back(nullptr);
      continue;
    }
    if (!sample.is_array()) return tl::unexpected(jsonv::Mismatch(sample, "values", "[]float64"));
    jsonv::Array numbers;
    for (const auto& n : sample.as_array()) {
      // A null number reads as 0.0, so it does not fail the whole answer.
      const std::optional<double> d = n.is_null() ? 0.0 : jsonv::Float64(n);
      if (!d) return tl::unexpected(jsonv::Mismatch(n, "values", "float64"));
      // Written back as plain floating numbers (10, not the server's 10.0).
      numbers.emplace_back(*d);
    }
    out.emplace_back(std::move(numbers));
  }
  return out;
}

tl::expected<Samples, codes::CliError> FetchSamples(client::Client& http, const Metric& m, const std::string& task_id) {
  std::string path = std::string(kSamplesPath) + m.name + "Info/" + client::PathSegmentEscape(task_id);
  VORN_TRY_ASSIGN(auto resp, http.Do({}, "POST", path, {client::WithDomain(), client::WithIdempotent(true)}));
  if (!resp.Data) return Samples{};
  auto samples = DecodeSamples(*resp.Data);
  if (!samples) {
    return tl::unexpected(codes::New(
        codes::kTaskLogFailed, codes::ErrorDetail("unmarshal " + std::string(m.name) + " info: " + samples.error())));
  }
  return std::move(*samples);
}

std::vector<double> SeriesOf(const Samples& samples) {
  std::vector<double> out;
  for (const auto& s : samples) {
    // Takes the number as it is, which relies on DecodeSamples having let only numbers into a
    // sample. [7, 35.5] gives 35.5; [7] gives nothing.
    if (s.is_array() && s.as_array().size() >= 2) out.push_back(s.as_array()[1].number());
  }
  return out;
}

std::vector<double> ReplaceInf(std::vector<double> series) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  if (std::find(series.begin(), series.end(), kInf) == series.end()) return series;
  std::vector<double> others;
  for (double v : series) {
    if (v != kInf && !std::isnan(v)) others.push_back(v);
  }
  std::sort(others.begin(), others.end(), std::greater<>());
  // std::unique drops only equal neighbours, so the sort must come first. For [+Inf, 9, 9, 4] the
  // ranking is 9, 4 and the result is [4, 9, 9, 4].
  others.erase(std::unique(others.begin(), others.end()), others.end());
  if (others.empty()) return series;
  const double replacement = others.size() > 1 ? others[1] : others[0];
  for (double& v : series) {
    if (v == kInf) v = replacement;
  }
  return series;
}

}  // namespace task
