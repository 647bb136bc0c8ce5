/*
 * Decides whether a viewer may see a workflow's source, images and related link, from fields of
 * the record and, where those do not suffice, from requests to the app list, the workflow list and
 * the image services. The source test traces a record to the owner of its origin and compares that
 * name with the viewer's. The link test combines the subscription test with the image test. Cheap
 * checks on the record mostly come first, so that many answers need no request.
 */
#include "wdl/visibility.h"

#include "client/client.h"
#include "params/accessors.h"
#include "wdl/list_page.h"

namespace wdl {
namespace {

using params::StrFromMap;

constexpr const char* kListAppPath = "/api/publib/vornApp/listApp";

// Only the exact text "yes" counts; "true" or "1" does not.
bool Yes(const jsonv::Object& record, std::string_view key) { return StrFromMap(record, key) == "yes"; }

// The objects of the public app list for one origin id; none when the
// request fails (an answer that does not decode gives an empty list).
std::optional<jsonv::Array> FetchAppList(client::Client& c, const std::string& origin_id) {
  jsonv::Object body = jsonv::Object::Map();
  body.set("dstAppIds", jsonv::Array{origin_id});
  auto resp = c.Do({}, "POST", kListAppPath,
                   {client::WithBody(std::move(body)), client::WithDomain(), client::WithIdempotent(true)});
  // No value means a failed request, an empty list an answer without apps. GetOriginWorkflowInfo
  // relies on the difference: it gives up on the first and uses its fallback on the second.
  if (!resp) return std::nullopt;
  jsonv::Array apps;
  if (!resp->Data || !resp->Data->is_array()) return apps;
  // One entry that is neither object nor null empties the whole list. Null entries stay in, so
  // callers must test is_object() before reading one.
  for (const auto& a : resp->Data->as_array()) {
    if (!a.is_object() && !a.is_null()) return jsonv::Array{};
  }
  return resp->Data->as_array();
}

// The first `user_name` of the workflow list for one id; the fallback for an
// empty id or an empty list; none when the request or its answer fails.
std::optional<std::string> OwnerOf(client::Client& c, const std::string& id, const std::string& fallback) {
  if (id.empty()) return fallback;
  auto resp = c.Do({}, "GET", kWorkflowListPath,
                   {client::WithQuery({{"ids", {id}}}), client::WithDomain(), client::WithIdempotent(true)});
  if (!resp) return std::nullopt;
  static const jsonv::Value kNull;
  // An empty body is read as JSON null and so ends in the fallback; the null is static because the
  // result holds a pointer to it.
  auto body = resp->RawBody.empty() ? tl::expected<const jsonv::Value*, std::string>(&kNull) : resp->ParseBody();
  if (!body || !((*body)->is_object() || (*body)->is_null())) return std::nullopt;
  const jsonv::Value* list = (*body)->is_object() ? (*body)->as_object().find("workflow_list") : nullptr;
  if (list == nullptr || list->is_null()) return fallback;
  if (!list->is_array()) return std::nullopt;
  // Every entry is checked although only the first is used, so a malformed later one fails the
  // look-up too.
  for (const auto& w : list->as_array()) {
    if (!w.is_object() && !w.is_null()) return std::nullopt;
  }
  if (list->as_array().empty()) return fallback;
  const jsonv::Value& first = list->as_array().front();
  // A null first entry gives an empty name, not the fallback.
  return first.is_object() ? StrFromMap(first.as_object(), "user_name") : std::string();
}

// A billing type other than none: a number other than 0, or any other
// non-null value.
bool NonZeroBilling(const jsonv::Object& record) {
  const jsonv::Value* v = record.find("billing_type");
  if (v == nullptr || v->is_null()) return false;
  return jsonv::Float64(*v) != 0.0;
}

}  // namespace

// A private origin takes one step: the record's origin_id goes straight to the workflow list. A
// public one takes two: origin_id finds the app, whose srcAppId is then looked up. is_private wins
// when both flags are set; with neither, the fallback is returned without a request.
std::optional<std::string> GetOriginWorkflowInfo(client::Client& c, const Viewer& viewer, const jsonv::Object& record,
                                                 bool is_private, bool is_public, bool is_free) {
  const std::string fallback = is_free ? viewer.current_user : "";
  if (is_private) return OwnerOf(c, StrFromMap(record, "origin_id"), fallback);
  if (!is_public) return fallback;
  auto apps = FetchAppList(c, StrFromMap(record, "origin_id"));
  if (!apps) return std::nullopt;
  if (apps->empty()) return fallback;
  const jsonv::Value& first = apps->front();
  return OwnerOf(c, first.is_object() ? StrFromMap(first.as_object(), "srcAppId") : "", fallback);
}

bool IsSub(client::Client& c, const jsonv::Object& record) {
  const std::string is_edit = StrFromMap(record, "is_edit");
  // Any is_edit other than empty or "0" settles the answer before a request is made.
  if (!is_edit.empty() && is_edit != "0") return false;
  const std::string origin_id = StrFromMap(record, "origin_id");
  jsonv::Array apps;
  if (!origin_id.empty()) {
    // A failed request leaves the list empty, so the record's own fields decide below instead of
    // the answer being no.
    if (auto got = FetchAppList(c, origin_id)) apps = std::move(*got);
  }
  for (const auto& a : apps) {
    // The first app with this dstAppId decides alone: it needs both a subPlan and a subPlanType,
    // and later matches are not read.
    if (!a.is_object() || StrFromMap(a.as_object(), "dstAppId") != origin_id) continue;
    return !StrFromMap(a.as_object(), "subPlan").empty() && !StrFromMap(a.as_object(), "subPlanType").empty();
  }
  const std::string origin_type = StrFromMap(record, "origin_type");
  if (origin_type == "private" && !StrFromMap(record, "origin_project").empty()) return Yes(record, "is_subscribe");
  // A private record without an origin_project also ends here and gets no, as its type is not
  // "public".
  return Yes(record, "is_subscribe") && origin_type == "public";
}

bool GetDetailImages(client::Client& c, const Viewer& viewer, const jsonv::Object& record, bool is_public) {
  if (is_public) {
    client::Query q{{"id", {StrFromMap(record, "oid")}}, {"ver", {StrFromMap(record, "versionNumbers")}}};
    auto resp = c.Do({}, "GET", "/api/publib/vornApp/pageImage",
                     {client::WithQuery(std::move(q)), client::WithDomain(), client::WithIdempotent(true)});
    if (!resp) return false;
    auto body = resp->ParseBody();
    if (!body || !(*body)->is_object()) return false;
    const jsonv::Value* data = (*body)->get("data");
    const jsonv::Value* records = data != nullptr ? data->get("records") : nullptr;
    return records != nullptr && records->is_array() && !records->as_array().empty();
  }
  const jsonv::Value* images = record.find("images");
  // Without image references there is nothing to ask the service.
  if (images == nullptr || images->is_null()) return false;
  jsonv::Object body = jsonv::Object::Map();
  body.set("image_urls", *images);
  body.set("zone", viewer.zone);
  // Not idempotent: sent once.
  auto resp = c.Do({}, "POST", "/workflow/api/v1/workflows/getImages",
                   {client::WithBody(std::move(body)), client::WithDomain()});
  if (!resp || !resp->Data || !resp->Data->is_array()) return false;
  // One non-null element is enough: [null, "x"] is yes, [null] is no.
  for (const auto& v : resp->Data->as_array()) {
    if (!v.is_null()) return true;
  }
  return false;
}

bool CheckViewWdlPerm(client::Client& c, const Viewer& viewer, const jsonv::Object& record) {
  if (Yes(record, "is_public_wdl")) return true;
  const std::string origin_type = StrFromMap(record, "origin_type");
  const bool own = StrFromMap(record, "user_name") == viewer.current_user;
  // A record with no origin type was not taken from elsewhere, so its own user_name decides.
  if (origin_type.empty()) return own;
  auto owner_is_viewer = [&](bool is_private, bool is_public, bool is_free) {
    auto owner = GetOriginWorkflowInfo(c, viewer, record, is_private, is_public, is_free);
    // A failed look-up has no value and counts as no, even when the fallback would have been the
    // viewer.
    return owner && *owner == viewer.current_user;
  };
  const bool subscribed = Yes(record, "is_subscribe");
  // Unsubscribed records pass is_free, so an origin that cannot be traced falls back to the viewer
  // and the test says yes.
  if (!subscribed && origin_type == "public") return owner_is_viewer(false, true, true);
  if (!subscribed) return owner_is_viewer(true, false, true);
  // For a billed subscription is_free is off: an untraceable origin gives "", which matches no
  // signed-in name.
  if (NonZeroBilling(record)) return owner_is_viewer(true, false, false);
  return own;
}

bool IsShowWdlRelatedLinks(client::Client& c, const Viewer& viewer, const jsonv::Object& record, bool is_public) {
  if (is_public) {
    if (!StrFromMap(record, "subPlan").empty()) return false;
    return GetDetailImages(c, viewer, record, true);
  }
  // A record that is not subscribed counts as own whatever its user_name says.
  const bool own = !Yes(record, "is_subscribe") || StrFromMap(record, "user_name") == viewer.current_user;
  if (IsSub(c, record)) return false;
  // A non-empty tool list stands in for images, so this branch answers without the image request.
  if (const jsonv::Value* tools = record.find("toolbox_id_list");
      tools != nullptr && tools->is_array() && !tools->as_array().empty()) {
    return own;
  }
  return GetDetailImages(c, viewer, record, false) && own;
}

}  // namespace wdl
