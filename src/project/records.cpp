#include "project/records.h"

#include "codes/try.h"
#include "project/decode.h"

namespace project {

namespace d = decode;

tl::expected<void, std::string> DecodeUserInfo(const jsonv::Object& o, UserInfo& u) {
  VORN_DECODE_TRY(d::Text(o, "username", u.Username));
  return d::Text(o, "email", u.Email);
}

namespace {

d::Status DecodeRole(const jsonv::Object& o, RoleInfo& r) {
  VORN_DECODE_TRY(d::Text(o, "code", r.Code));
  return d::Text(o, "name", r.Name);
}

d::Status DecodeMember(const jsonv::Object& o, DomainMember& m) {
  VORN_DECODE_TRY(d::Nested(o, "user", m.User, DecodeUserInfo));
  return d::Nested(o, "role", m.Role, DecodeRole);
}

d::Status DecodeBillingProject(const jsonv::Object& o, BillingProject& b) {
  return d::Nested(o, "billing", b.Billing, DecodeBillingInfo);
}

d::Status DecodeExtra(const jsonv::Object& o, ProjectExtra& e) {
  VORN_DECODE_TRY(d::Text(o, "initTime", e.InitTime));
  VORN_DECODE_TRY(d::Text(o, "numClicks", e.NumClicks));
  VORN_DECODE_TRY(d::Text(o, "storageQuota", e.StorageQuota));
  return d::Int(o, "as3d", e.As3D);
}

d::Status DecodeBudget(const jsonv::Object& o, Budget& b) {
  VORN_DECODE_TRY(d::Text(o, "totalBudget", b.TotalBudget));
  VORN_DECODE_TRY(d::Text(o, "analysisBudget", b.AnalysisBudget));
  VORN_DECODE_TRY(d::Text(o, "storageBudget", b.StorageBudget));
  VORN_DECODE_TRY(d::Text(o, "downloadBudget", b.DownloadBudget));
  VORN_DECODE_TRY(d::Text(o, "aiServiceBudget", b.AIServiceBudget));
  VORN_DECODE_TRY(d::Text(o, "totalUsed", b.TotalUsed));
  return d::Text(o, "expenseStatMonth", b.ExpenseStatMonth);
}

d::Status DecodeRecord(const jsonv::Object& o, ProjectRecord& r) {
  VORN_DECODE_TRY(d::TextOrNumber(o, "id", r.ID));
  VORN_DECODE_TRY(d::Text(o, "code", r.Code));
  VORN_DECODE_TRY(d::Text(o, "name", r.Name));
  VORN_DECODE_TRY(d::Int(o, "status", r.Status));
  VORN_DECODE_TRY(d::Int(o, "type", r.Type));
  VORN_DECODE_TRY(d::Text(o, "zone", r.Zone));
  VORN_DECODE_TRY(d::Text(o, "createTime", r.CreateTime));
  VORN_DECODE_TRY(d::Nested(o, "projectLeader", r.ProjectLeader, DecodeMember));
  VORN_DECODE_TRY(d::Nested(o, "currentDomainUser", r.CurrentDomainUser, DecodeMember));
  return d::Nested(o, "billingProject", r.Billing, DecodeBillingProject);
}

d::Status DecodeDetail(const jsonv::Object& o, ProjectDetail& p) {
  VORN_DECODE_TRY(d::Text(o, "code", p.Code));
  VORN_DECODE_TRY(d::Text(o, "foreignCode", p.ForeignCode));
  VORN_DECODE_TRY(d::Text(o, "name", p.Name));
  VORN_DECODE_TRY(d::Int(o, "status", p.Status));
  VORN_DECODE_TRY(d::Int(o, "type", p.Type));
  VORN_DECODE_TRY(d::Text(o, "zone", p.Zone));
  VORN_DECODE_TRY(d::Text(o, "dataPermId", p.DataPermID));
  VORN_DECODE_TRY(d::Bool(o, "enabled", p.Enabled));
  VORN_DECODE_TRY(d::Text(o, "createBy", p.CreateBy));
  VORN_DECODE_TRY(d::Text(o, "createTime", p.CreateTime));
  VORN_DECODE_TRY(d::Text(o, "updateTime", p.UpdateTime));
  VORN_DECODE_TRY(d::Nested(o, "projectExtra", p.Extra, DecodeExtra));
  VORN_DECODE_TRY(d::Nested(o, "billingProject", p.Billing, DecodeBillingProject));
  VORN_DECODE_TRY(d::Nested(o, "projectLeader", p.ProjectLeader, DecodeMember));
  VORN_DECODE_TRY(d::Nested(o, "currentDomainUser", p.CurrentDomainUser, DecodeMember));
  return d::Nested(o, "projectBudget", p.ProjectBudget, DecodeBudget);
}

}  // namespace

tl::expected<void, std::string> DecodeBillingInfo(const jsonv::Object& o, BillingInfo& b) {
  VORN_DECODE_TRY(d::Text(o, "code", b.Code));
  VORN_DECODE_TRY(d::Text(o, "name", b.Name));
  VORN_DECODE_TRY(d::Text(o, "balance", b.Balance));
  return d::Text(o, "arrearsThreshold", b.ArrearsThreshold);
}

tl::expected<ProjectPage, std::string> DecodeProjectPage(const jsonv::Value& data) {
  ProjectPage page;
  if (data.is_null()) return page;
  VORN_TRY_ASSIGN(auto obj, d::AsObject(data, "data"));
  VORN_TRY(d::Int(*obj, "total", page.Total));
  const jsonv::Value* recs = obj->find("records");
  if (recs == nullptr || recs->is_null()) return page;
  if (!recs->is_array()) return tl::unexpected(std::string("cannot unmarshal into field records of type array"));
  for (const auto& item : recs->as_array()) {
    ProjectRecord rec;
    if (!item.is_null()) {
      VORN_TRY_ASSIGN(auto o, d::AsObject(item, "records"));
      VORN_TRY(DecodeRecord(*o, rec));
    }
    page.Records.push_back(std::move(rec));
  }
  return page;
}

tl::expected<ProjectDetail, std::string> DecodeProjectDetail(const jsonv::Value& data) {
  ProjectDetail p;
  if (data.is_null()) return p;
  VORN_TRY_ASSIGN(auto obj, d::AsObject(data, "data"));
  VORN_TRY(DecodeDetail(*obj, p));
  return p;
}

}  // namespace project
