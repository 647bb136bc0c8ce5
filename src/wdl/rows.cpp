#include "wdl/rows.h"

#include <optional>

#include "client/client.h"
#include "params/accessors.h"
#include "jsonv/members.h"
#include "timefmt/timefmt.h"
#include "wdl/price.h"

namespace wdl {
namespace {

using params::StrFromMap;

const jsonv::Object& EmptyObject() {
  static const jsonv::Object kEmpty;
  return kEmpty;
}

// The first element of `version_list` when it is an object.
const jsonv::Object* FirstVersion(const jsonv::Object& record) {
  const jsonv::Value* list = record.find("version_list");
  if (list == nullptr || !list->is_array() || list->as_array().empty()) return nullptr;
  const jsonv::Value& first = list->as_array().front();
  return first.is_object() ? &first.as_object() : nullptr;
}

std::string ProjectPrice(client::Client& c, const jsonv::Object& record, const jsonv::Object& version,
                         std::map<std::string, std::string>* prices) {
  const std::string billing_type = StrFromMap(version, "billing_type");
  if (billing_type.empty() || billing_type == "0") return "free";
  const std::string key = GetWdlOriginID(record) + "|" + billing_type;
  if (prices != nullptr) {
    if (auto hit = prices->find(key); hit != prices->end()) return HandleWdlPrice(hit->second);
  }
  std::string price = FetchWdlBillPrice(c, GetWdlOriginID(record), billing_type);
  if (prices != nullptr) (*prices)[key] = price;
  return HandleWdlPrice(price);
}

// The `name` of a project detail; none when the request fails or the answer
// does not decode.
std::optional<std::string> FetchProjectName(client::Client& c, const std::string& code) {
  auto resp = c.Do({}, "GET", "/api/project/vornProject/getDetailByCode",
                   {client::WithQuery({{"code", {code}}}), client::WithDomain(), client::WithIdempotent(true)});
  if (!resp) return std::nullopt;
  std::string name;
  if (!resp->Data || resp->Data->is_null()) return name;
  if (!resp->Data->is_object()) return std::nullopt;
  if (!jsonv::ReadText(resp->Data->as_object(), "name", name)) return std::nullopt;
  return name;
}

}  // namespace

jsonv::Value ListItem::ToJSON() && {
  jsonv::Object o = jsonv::Object::Record();
  o.members().reserve(8);
  o.set("name", std::move(Name));
  o.set("official_tag", std::move(OfficialTag));
  o.set("creator", std::move(Creator));
  o.set("created_at", std::move(CreatedAt));
  o.set("origin", std::move(Origin));
  o.set("tags", std::move(Tags));
  o.set("price", std::move(Price));
  o.set("description", std::move(Description));
  return o;
}

std::string ListItem::DisplayName() const { return OfficialTag.empty() ? Name : Name + " " + OfficialTag; }

OtherInfo GetWdlOtherInfo(client::Client& c, const jsonv::Object& record, bool is_public,
                          std::map<std::string, std::string>* prices) {
  OtherInfo info;
  if (is_public) {
    info.workflow_tag = JoinWdlTags(record);
    if (StrFromMap(record, "isSto") == "1") info.official_tag = "VORN";
    info.price = HandleWdlPrice(StrFromMap(record, "originalPrice"));
    return info;
  }
  const jsonv::Object* version = FirstVersion(record);
  if (version == nullptr) return info;
  if (StrFromMap(*version, "official_workflow") == "yes") info.official_tag = "VORN";
  info.workflow_tag = StrFromMap(*version, "workflow_tag");
  info.price = ProjectPrice(c, record, *version, prices);
  return info;
}

std::string GetWdlDesc(const jsonv::Object& record) {
  const jsonv::Object* version = FirstVersion(record);
  return version == nullptr ? std::string() : StrFromMap(*version, "description");
}

std::string GetWdlOriginID(const jsonv::Object& record) {
  if (!StrFromMap(record, "origin_type").empty() && StrFromMap(record, "is_edit") == "0") {
    return StrFromMap(record, "origin_id");
  }
  return StrFromMap(record, "id");
}

std::string GetWdlOriginProjectName(client::Client& c, const jsonv::Object& record,
                                    std::map<std::string, std::string>* names) {
  const std::string origin_type = StrFromMap(record, "origin_type");
  if (origin_type.empty()) return "项目内创建";
  if (origin_type == "public") return "公共库";
  const std::string code = StrFromMap(record, "origin_project");
  if (code.empty()) return "";
  if (names != nullptr) {
    if (auto hit = names->find(code); hit != names->end()) return hit->second;
  }
  auto name = FetchProjectName(c, code);
  if (!name) return "";
  if (names != nullptr) (*names)[code] = *name;
  return *name;
}

std::string JoinWdlTags(const jsonv::Object& record) { return params::JoinTextItems(record, "tags", ","); }

std::vector<ListItem> BuildWdlListItems(client::Client& c, const jsonv::Array& records, bool is_public,
                                        ListCaches& caches) {
  std::vector<ListItem> items;
  items.reserve(records.size());
  for (const auto& raw : records) {
    const jsonv::Object& r = raw.is_object() ? raw.as_object() : EmptyObject();
    OtherInfo other = GetWdlOtherInfo(c, r, is_public, &caches.prices);
    ListItem it;
    it.Name = StrFromMap(r, "name");
    it.OfficialTag = std::move(other.official_tag);
    it.Tags = std::move(other.workflow_tag);
    it.Price = std::move(other.price);
    if (is_public) {
      it.Creator = StrFromMap(r, "createdBy");
      it.CreatedAt = timefmt::FormatWdlDateTime(StrFromMap(r, "resCreatedAt"));
      it.Origin = StrFromMap(r, "srcProjectId");
      it.Description = StrFromMap(r, "intro");
    } else {
      it.Creator = StrFromMap(r, "user_name");
      it.CreatedAt = timefmt::FormatWdlDateTime(StrFromMap(r, "create_at"));
      it.Description = GetWdlDesc(r);
      it.Origin = GetWdlOriginProjectName(c, r, &caches.project_names);
    }
    items.push_back(std::move(it));
  }
  return items;
}

}  // namespace wdl
