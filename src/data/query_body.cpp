/*
 * Writes the metadata query body as JSON and reads the answer's data back into a page. Three small
 * helpers leave out empty texts, empty lists and unset optionals, so a filter nobody set is absent
 * from the request. The calls in ToJSON stand in wire order, so a new key belongs at its place in
 * that sequence. Reading gathers the records in a local page that replaces the caller's at the
 * end.
 */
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
// Presence is tested, not the value: an optional holding 0 is written as 0, one without a value
// writes nothing.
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
  // kPreciseQueryNo is 0, so asking for it sends the same body as leaving the member alone.
  if (PreciseQuery != 0) o.set("preciseQuery", jsonv::Value(static_cast<long long>(PreciseQuery)));
  SetOpt(o, "status", Status);
  SetOpt(o, "delFlag", DelFlag);
  SetText(o, "sameType", SameType);
  SetOpt(o, "dataType", DataType);
  if (!SortList.empty()) {
    jsonv::Array a;
    // Entries keep the order of SortList, as in
    // [{"field":"a","sortOrder":"asc"},{"field":"b","sortOrder":"desc"}].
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
  // With false, a repeated member is decoded again instead of being answered Repeated.
  RecordDecoder d(false);
  VORN_TRY_ASSIGN(page.total, DecodeMetaPage(v, d, [&](MetaQueryRecord&& r) { page.records.push_back(std::move(r)); }));
  // Reached only when the whole page decoded; on an error `out` keeps its former records and
  // total.
  out = std::move(page);
  return {};
}

}  // namespace data
