/*
 * Requests one project's detail record and turns it into the JSON mappings for the current project
 * and for the full detail. FetchProjectDetail yields a record with a non-empty code or an error;
 * both builders then read that record and share the helpers for type, zone and arrears. The
 * not-found tests work apart from this path, on the details object of an error.
 */
#include "project/detail.h"

#include <algorithm>
#include <map>

#include "client/client.h"
#include "codes/names.h"
#include "codes/try.h"
#include "config/regions.h"
#include "project/billing.h"
#include "text/trim.h"

namespace project {

tl::expected<ProjectDetail, codes::CliError> FetchProjectDetail(client::Client& c, const std::string& code) {
  client::Query q;
  q["code"] = {code};
  VORN_TRY_ASSIGN(auto resp,
                  c.Do(client::WithModule({}, "project"), "GET", "/api/project/vornProject/getDetailByCode",
                       {client::WithQuery(std::move(q)), client::WithDomain(), client::WithIdempotent(true)}));
  // Absent or null data leaves this record at its defaults, so it reaches the empty-code check
  // below and ends in the same error as an answer that names no project.
  ProjectDetail detail;
  if (resp.Data && !resp.Data->is_null()) {
    auto decoded = DecodeProjectDetail(*resp.Data);
    if (!decoded) {
      return tl::unexpected(
          codes::New(codes::kSystemError, codes::ErrorDetail("unmarshal project detail: " + decoded.error())));
    }
    detail = std::move(*decoded);
  }
  if (detail.Code.empty()) {
    jsonv::Object details;
    details.set("error", "project not found or no access");
    details.set("code", code);
    return tl::unexpected(codes::New(codes::kProjectNotFoundOrNoAccess, std::move(details)));
  }
  return detail;
}

// The last colon counts, so "a:b:c" gives "c". A code ending in a colon comes back whole, which
// keeps the result non-empty for every non-empty code.
std::string MapUserRole(std::string_view role_code) {
  auto pos = role_code.rfind(':');
  if (pos == std::string_view::npos || pos + 1 == role_code.size()) return std::string(role_code);
  return std::string(role_code.substr(pos + 1));
}

bool ContainsNotFound(std::string_view text) {
  std::string lower(text);
  // Folding just A-Z leaves the bytes of multi-byte characters as they are, so the Chinese phrase
  // can still be matched below. 'N' (78) becomes 'n' (110).
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char ch) { return static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch); });
  return lower.find("不存在") != std::string::npos || lower.find("not found") != std::string::npos ||
         lower.find("not exist") != std::string::npos;
}

// The status is compared as a double, and a missing or non-numeric http_status counts as no match.
bool HasHTTPStatus(const codes::CliError& err, int status) {
  if (!err.data.is_object()) return false;
  const jsonv::Value* s = err.data.as_object().find("http_status");
  return s != nullptr && s->is_number() && s->number() == static_cast<double>(status);
}

// Only http_status and api_msg decide, not the error's own code or its `error` text. The message
// is also consulted when the status is something else, so a 500 whose api_msg says "Project Not
// Found" counts as not found.
bool IsProjectNotFoundError(const codes::CliError& err) {
  if (!err.data.is_object()) return false;
  if (HasHTTPStatus(err, 404)) return true;
  const jsonv::Value* msg = err.data.as_object().find("api_msg");
  return msg != nullptr && msg->is_string() && !msg->as_string().empty() && ContainsNotFound(msg->as_string());
}

bool IsProjectNotFoundError(const codes::Error& err) { return err.is_cli() && IsProjectNotFoundError(*err.cli()); }

std::optional<bool> ProjectIsArrears(const ProjectDetail& d) { return BillingIsArrears(d.BillingGroup()); }

std::string ProjectTypeName(int64_t type) {
  static const std::map<int64_t, std::string> names = {{1, "个人"}, {2, "商务"}, {3, "PM"},  {4, "RVQ"},
                                                       {5, "远帆CRM"}, {98, "模板"}, {99, "公共"}};
  auto it = names.find(type);
  // An unlisted number stays visible in the output: 7 gives "Unknown(7)".
  return it != names.end() ? it->second : "Unknown(" + std::to_string(type) + ")";
}

std::string ZoneDisplayName(std::string_view zone, std::string_view lang) {
  auto row = config::FindRegionByZone(zone);
  if (!row) return std::string(zone);
  const std::string& name = lang == "zh" ? row->ZhName : row->EnName;
  return name.empty() ? std::string(zone) : name;
}

// Code, name and failed count are always present; the other keys are left out when their value is
// unknown or empty. A missing is_arrears therefore means the state is not known, which differs
// from false.
jsonv::Value BuildProjectCurrentOutput(const ProjectDetail& d, int64_t failed_count, std::string_view lang) {
  jsonv::Object m = jsonv::Object::Map();
  m.set("current_project", d.Code);
  m.set("project_name", d.Name);
  m.set("failed_task_count", static_cast<long long>(failed_count));
  if (!d.Zone.empty()) m.set("region", ZoneDisplayName(d.Zone, lang));
  if (d.CurrentDomainUser && d.CurrentDomainUser->Role) {
    // The role here is cut from the role's code, while BuildProjectDetailOutput puts the role's
    // name under the same user_role key.
    std::string role = MapUserRole(d.CurrentDomainUser->Role->Code);
    if (!role.empty()) m.set("user_role", role);
  }
  if (const BillingInfo* b = d.BillingGroup(); b != nullptr && !b->Name.empty()) m.set("billing_group", b->Name);
  if (auto arrears = ProjectIsArrears(d)) m.set("is_arrears", *arrears);
  return m;
}

namespace {

void SetIfNotEmpty(jsonv::Object& m, const char* key, const std::string& v) {
  if (!v.empty()) m.set(key, v);
}

}  // namespace

jsonv::Value BuildProjectDetailOutput(const ProjectDetail& d, std::string_view lang) {
  jsonv::Object m = jsonv::Object::Map();
  m.set("code", d.Code);
  m.set("name", d.Name);
  m.set("status", static_cast<long long>(d.Status));
  m.set("type", ProjectTypeName(d.Type));
  if (!d.Zone.empty()) m.set("region", ZoneDisplayName(d.Zone, lang));
  m.set("enabled", d.Enabled);
  // Trimming comes before the emptiness test, so a foreign code of nothing but blanks is dropped
  // like an empty one.
  SetIfNotEmpty(m, "foreign_code", std::string(text::Trim(d.ForeignCode, text::Blanks::ASCII)));
  SetIfNotEmpty(m, "create_time", d.CreateTime);
  SetIfNotEmpty(m, "update_time", d.UpdateTime);
  SetIfNotEmpty(m, "create_by", d.CreateBy);
  if (d.Extra) {
    SetIfNotEmpty(m, "init_time", d.Extra->InitTime);
    SetIfNotEmpty(m, "storage_quota", d.Extra->StorageQuota);
    // Written whenever the extra record exists, false included; without that record the key is
    // absent.
    m.set("is_3d", d.Extra->As3D != 0);
  }
  if (d.ProjectLeader && d.ProjectLeader->User) SetIfNotEmpty(m, "leader", d.ProjectLeader->User->Username);
  if (d.ProjectLeader && d.ProjectLeader->Role) SetIfNotEmpty(m, "leader_role", d.ProjectLeader->Role->Name);
  if (d.CurrentDomainUser && d.CurrentDomainUser->Role) SetIfNotEmpty(m, "user_role", d.CurrentDomainUser->Role->Name);
  // The billing group may be null, so its three keys depend on this test, and each is still left
  // out by itself when it has no value.
  if (const BillingInfo* b = d.BillingGroup()) {
    SetIfNotEmpty(m, "billing_group", b->Name);
    SetIfNotEmpty(m, "balance", b->Balance);
    if (auto arrears = BillingIsArrears(b)) m.set("is_arrears", *arrears);
  }
  return m;
}

}  // namespace project
