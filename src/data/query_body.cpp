#include "codes/try.h"
#include "data/query.h"
#include "params/json_input.h"

namespace data {
namespace {
void SetText(jsonv::Object& o, const char* key, const std::string& v) {
  if (!v.empty()) o.set(key, v);
}
void SetList(jsonv::Object& o, const char* key, const std::vector<std::string>& v) {
  if (!v.empty()) o.set(key, params::TextList(v));
}
void SetOpt(jsonv::Object& o, const char* key, const std::optional<int64_t>& v) {
  if (v) o.set(key, jsonv::Value(static_cast<long long>(*v)));
}

}  // namespace

jsonv::Value MetaQueryBody::ToJSON() const {
  jsonv::Object o = jsonv::Object::Record();
  o.set("projectId", ProjectID);
  SetText(o, "zone", Zone);
  o.set("recursion", jsonv::Value(static_cast<long long>(Recursion)));
  SetText(o, "parentId", ParentID);
  SetText(o, "menuPath", MenuPath);
  SetText(o, "menuName", MenuName);
  SetList(o, "menuPathRegexpMore", MenuPathRegexpMore);
  SetList(o, "searchNameRegexpMore", SearchNameRegexpMore);
  SetList(o, "menuPathRegexpMany", MenuPathRegexpMany);
  SetList(o, "searchNameRegexpMany", SearchNameRegexpMany);
  SetText(o, "searchName", SearchName);
  if (PreciseQuery != 0) o.set("preciseQuery", jsonv::Value(static_cast<long long>(PreciseQuery)));
  SetOpt(o, "status", Status);
  SetOpt(o, "delFlag", DelFlag);
  SetText(o, "sameType", SameType);
  SetOpt(o, "dataType", DataType);
  if (!SortList.empty()) {
    jsonv::Array a;
    for (const auto& e : SortList) {
      // A map of texts: written with its keys in byte order.
      jsonv::Object m;
      m.set("field", e.field);
      m.set("sortOrder", e.sort_order);
      a.emplace_back(std::move(m));
    }
    o.set("sortList", jsonv::Value(std::move(a)));
  }
  SetOpt(o, "fileSizeRangeGt", FileSizeRangeGt);
  SetOpt(o, "fileSizeRangeLt", FileSizeRangeLt);
  SetOpt(o, "fileSizeRangeEq", FileSizeRangeEq);
  SetOpt(o, "fileSizeRangeMin", FileSizeRangeMin);
  SetOpt(o, "fileSizeRangeMax", FileSizeRangeMax);
  SetText(o, "startQueryTime", StartQueryTime);
  SetText(o, "endQueryTime", EndQueryTime);
  SetText(o, "timeRangeStart", TimeRangeStart);
  SetText(o, "timeRangeEnd", TimeRangeEnd);
  SetList(o, "sampleIdList", SampleIDList);
  SetList(o, "sampleNumList", SampleNumList);
  SetList(o, "snIdList", SnIDList);
  SetList(o, "taskIdList", TaskIDList);
  SetList(o, "creatorList", CreatorList);
  SetList(o, "processIdList", ProcessIDList);
  SetText(o, "sampleId", SampleID);
  SetText(o, "sampleNum", SampleNum);
  SetText(o, "snId", SnID);
  SetText(o, "taskId", TaskID);
  SetText(o, "processId", ProcessID);
  SetText(o, "processVersion", ProcessVersion);
  SetText(o, "creator", Creator);
  SetText(o, "path", Path);
  SetText(o, "id", ID);
  return jsonv::Value(std::move(o));
}

tl::expected<void, std::string> FromJSON(const jsonv::Value& v, MetaQueryPage& out) {
  MetaQueryPage page;
  if (v.is_null()) {
    out = std::move(page);
    return {};
  }
  if (!v.is_object()) return tl::unexpected(std::string("cannot unmarshal the answer's data: not an object"));
  const jsonv::Object& o = v.as_object();
  const jsonv::Value* recs = o.find("records");
  if (!recs) recs = o.find_ci("records");
  if (recs && !recs->is_null()) {
    if (!recs->is_array()) return tl::unexpected(std::string("cannot unmarshal records: not an array"));
    page.records.reserve(recs->as_array().size());
    for (const auto& r : recs->as_array()) {
      MetaQueryRecord rec;
      VORN_TRY(FromJSON(r, rec));
      page.records.push_back(std::move(rec));
    }
  }
  const jsonv::Value* total = o.find("total");
  if (!total) total = o.find_ci("total");
  if (total && !total->is_null()) {
    if (total->is_int()) {
      page.total = total->as_int();
    } else if (total->is_double()) {
      // An integer field: a fraction or a value past 64 bits is refused.
      FlexInt fi;
      const std::string& lit = total->literal();
      if (lit.empty() || lit.find_first_of(".eE") != std::string::npos) {
        return tl::unexpected("cannot unmarshal number " + RawJSONText(*total) + " into field total of type int64");
      }
      if (auto ok = fi.UnmarshalJSON(lit); !ok) {
        return tl::unexpected("cannot unmarshal number " + lit + " into field total of type int64");
      }
      page.total = fi.value;
    } else {
      return tl::unexpected(std::string("cannot unmarshal a non-number into field total of type int64"));
    }
  }
  out = std::move(page);
  return {};
}

}  // namespace data
