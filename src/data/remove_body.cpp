/*
 * Builds the bodies of the count and delete requests and reads the count from an answer. The two
 * bodies differ in a single key, interfaceType. ReadCountAnswer unwraps at most one object and
 * leaves the value itself to ReadScalar.
 */
#include "data/remove_body.h"

#include <cmath>
#include <limits>

#include "text/text_util.h"
#include "data/helpers.h"
#include "jsonv/members.h"
#include "params/json_input.h"

namespace data {
namespace {

std::optional<int64_t> ReadScalar(const jsonv::Value& v, CountText text_rule) {
  if (v.is_number()) return jsonv::WholeNumber(v, jsonv::Fraction::Drop);
  if (v.is_string()) {
    // "12 files" gives no count under Strict but 12 under Leading.
    if (text_rule == CountText::Strict) return text::ParseWholeInt(v.as_string());
    auto n = StringToInt(v.as_string());
    if (!n) return std::nullopt;
    return *n;
  }
  return std::nullopt;
}

}  // namespace

jsonv::Value CountRequestBody::ToJSON() const {
  jsonv::Object o = jsonv::Object::Record();
  // A fixed text rather than a member: without this key the endpoint would delete the paths
  // instead of counting them.
  o.set("interfaceType", "count");
  o.set("projectId", project_id);
  o.set("srcFilePathList", params::TextList(paths));
  o.set("zone", zone);
  return jsonv::Value(std::move(o));
}

jsonv::Value DeleteRequestBody::ToJSON() const {
  jsonv::Object o = jsonv::Object::Record();
  o.set("projectId", project_id);
  o.set("srcFilePathList", params::TextList(paths));
  o.set("zone", zone);
  return jsonv::Value(std::move(o));
}

std::optional<int64_t> ReadCountAnswer(const std::optional<jsonv::Value>& data, CountText text_rule) {
  if (!data) return std::nullopt;
  if (data->is_object()) {
    // The exact name goes first, get_ci is the fallback. {"data":5} gives 5, while
    // {"data":{"data":5}} gives none.
    const jsonv::Value* inner = data->get("data");
    if (!inner) inner = data->get_ci("data");
    if (!inner) return std::nullopt;
    return ReadScalar(*inner, text_rule);
  }
  return ReadScalar(*data, text_rule);
}

}  // namespace data
