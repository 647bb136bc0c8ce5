/*
 * Builds the detail payload of one workflow from either of two sources and renders it as JSON. The
 * project builder reads a single record, while the public one takes the listing fields from `item`
 * and the definition (parameters, description, source) from `raw`. Both leave parameters, pricing
 * and the link test to shared helpers, and fill in links and source only once their condition
 * holds. What stays unset there is what ToJSON leaves out.
 */
#include "wdl/info.h"

#include "params/accessors.h"
#include "timefmt/timefmt.h"
#include "wdl/rows.h"

namespace wdl {
namespace {

using params::StrFromMap;

constexpr const char* kOfficialTag = "VORN";

// The result refers into `o`, or to a static empty object when the member is absent or no object,
// so it must not outlive `o`.
const jsonv::Object& ObjectOr(const jsonv::Object& o, std::string_view key) {
  static const jsonv::Object kEmpty;
  const jsonv::Value* v = o.find(key);
  return v != nullptr && v->is_object() ? v->as_object() : kEmpty;
}

// Copies the value with its type, so a version sent as the number 3 stays a number and "3" stays a
// text.
jsonv::Value MemberOrNull(const jsonv::Object& o, std::string_view key) {
  const jsonv::Value* v = o.find(key);
  return v != nullptr ? *v : jsonv::Value();
}

// The first element of `images` when it is text and the link may be shown.
std::optional<std::string> RelatedLink(const jsonv::Object& record) {
  const jsonv::Value* images = record.find("images");
  if (images == nullptr || !images->is_array() || images->as_array().empty()) return std::nullopt;
  const jsonv::Value& first = images->as_array().front();
  // Only the shape is tested here; whether the link may be shown is decided by the callers
  // beforehand. A first element that is not text gives no link, even when a later one is text.
  if (!first.is_string()) return std::nullopt;
  return first.as_string();
}

}  // namespace

jsonv::Value InfoPayload::ToJSON() const {
  jsonv::Object o = jsonv::Object::Record();
  o.set("name", name);
  o.set("official_tag", official_tag);
  o.set("version", version);
  o.set("created_at", created_at);
  o.set_omitempty("updated_at", updated_at);
  o.set("creator", creator);
  o.set("tags", tags);
  o.set("description", description);
  o.set("origin", origin);
  o.set("inputs", ParamsToJSON(inputs));
  o.set("outputs", ParamsToJSON(outputs));
  o.set("pricing", pricing.ToJSON());
  if (related_links) o.set("related_links", *related_links);
  o.set_omitempty("source_content", source_content);
  return o;
}

InfoPayload BuildWdlPrivatePayload(client::Client& c, const Viewer& viewer, const jsonv::Object& detail) {
  InfoPayload p;
  if (StrFromMap(detail, "official_workflow") == "yes") p.official_tag = kOfficialTag;
  // One description map serves both the inputs and the outputs below.
  const jsonv::Object& descriptions = ObjectOr(detail, "input_desc");
  p.name = StrFromMap(detail, "name");
  p.created_at = timefmt::FormatWdlDateTime(StrFromMap(detail, "create_ts"));
  p.updated_at = timefmt::FormatWdlDateTime(StrFromMap(detail, "update_at"));
  p.creator = StrFromMap(detail, "user_name");
  p.tags = StrFromMap(detail, "workflow_tag");
  p.description = StrFromMap(detail, "description");
  p.origin = GetWdlOriginProjectName(c, detail, nullptr);
  p.inputs = BuildWdlParamsJson(detail, "inputs", descriptions, ParamKind::Input);
  p.outputs = BuildWdlParamsJson(detail, "outputs", descriptions, ParamKind::Output);
  p.pricing = BuildWdlPricingJson(c, detail, false);
  p.version = MemberOrNull(detail, "version");
  if (IsShowWdlRelatedLinks(c, viewer, detail, false)) p.related_links = RelatedLink(detail);
  // Without the permission the source stays empty and ToJSON drops it, so the output looks the
  // same as for a workflow that has no source.
  if (CheckViewWdlPerm(c, viewer, detail)) p.source_content = StrFromMap(detail, "source_content");
  return p;
}

InfoPayload BuildWdlPublicPayload(client::Client& c, const Viewer& viewer, const jsonv::Object& item,
                                  const jsonv::Object& raw, const std::string& is_sto) {
  InfoPayload p;
  // The flag is compared as text: "1" marks an official workflow, while the project builder looks
  // for "yes" in the record itself.
  if (is_sto == "1") p.official_tag = kOfficialTag;
  const jsonv::Object& descriptions = ObjectOr(raw, "input_desc");
  jsonv::Array tags;
  if (const jsonv::Value* list = item.find("tagList"); list != nullptr && list->is_array()) {
    for (const auto& t : list->as_array()) {
      if (!t.is_object()) continue;
      if (std::string name = StrFromMap(t.as_object(), "name"); !name.empty()) tags.push_back(std::move(name));
    }
  }
  // With no named tag `tags` stays null, so the JSON shows null and not an empty list.
  if (!tags.empty()) p.tags = std::move(tags);
  p.name = StrFromMap(item, "appName");
  p.created_at = StrFromMap(item, "createTime");
  p.updated_at = StrFromMap(item, "updateTime");
  p.creator = StrFromMap(item, "createByName");
  p.description = StrFromMap(raw, "description");
  p.origin = StrFromMap(item, "srcProjectId");
  p.inputs = BuildWdlParamsJson(raw, "inputs", descriptions, ParamKind::Input);
  p.outputs = BuildWdlParamsJson(raw, "outputs", descriptions, ParamKind::Output);
  p.pricing = BuildWdlPricingJson(c, item, true, &raw);
  p.version = MemberOrNull(item, "versionNumbers");
  if (IsShowWdlRelatedLinks(c, viewer, item, true)) p.related_links = RelatedLink(raw);
  // No permission request is made here, unlike for a project workflow: the record's own flag
  // decides, and anything but exactly "yes" withholds the source.
  if (StrFromMap(raw, "is_public_wdl") == "yes") p.source_content = StrFromMap(raw, "source_content");
  return p;
}

}  // namespace wdl
