/*
 * Turns decoded JSON objects into the typed project records. Each object type has one decoder that
 * fills a struct passed by reference, and larger decoders hand smaller ones to ReadNested, so
 * members and billing are read the same way in a list row and in a project detail. VORN_TRY leaves
 * at the first member that fails, so the order of the reads decides which error is reported. The
 * public functions for a page, a record and a detail build the struct themselves and return it
 * only when every read succeeded.
 */
#include "project/records.h"

#include "codes/try.h"
#include "jsonv/members.h"

namespace project {


// On failure `u` may be partly filled: a bad email is found after Username has been read. The
// other decoders that fill a reference behave alike, so a caller should use the struct only on
// success.
tl::expected<void, std::string> DecodeUserInfo(const jsonv::Object& o, UserInfo& u) {
  VORN_TRY(jsonv::ReadText(o, "username", u.Username));
  return jsonv::ReadText(o, "email", u.Email);
}

namespace {

jsonv::MemberStatus DecodeRole(const jsonv::Object& o, RoleInfo& r) {
  VORN_TRY(jsonv::ReadText(o, "code", r.Code));
  return jsonv::ReadText(o, "name", r.Name);
}

// User and role are optionals read separately, so code that shows a member must test each before
// using it.
jsonv::MemberStatus DecodeMember(const jsonv::Object& o, DomainMember& m) {
  VORN_TRY(jsonv::ReadNested(o, "user", m.User, DecodeUserInfo));
  return jsonv::ReadNested(o, "role", m.Role, DecodeRole);
}

// The group sits one level down, as in {"billingProject": {"billing": {"code": "x"}}}, so there
// are two optionals to test before reaching a BillingInfo.
jsonv::MemberStatus DecodeBillingProject(const jsonv::Object& o, BillingProject& b) {
  return jsonv::ReadNested(o, "billing", b.Billing, DecodeBillingInfo);
}

// The click count and quota are read as text, unlike as3d, so code that needs them as numbers has
// to convert them.
jsonv::MemberStatus DecodeExtra(const jsonv::Object& o, ProjectExtra& e) {
  VORN_TRY(jsonv::ReadText(o, "initTime", e.InitTime));
  VORN_TRY(jsonv::ReadText(o, "numClicks", e.NumClicks));
  VORN_TRY(jsonv::ReadText(o, "storageQuota", e.StorageQuota));
  return jsonv::ReadInt(o, "as3d", e.As3D);
}

// The amounts stay as text, which keeps their decimal digits exactly as sent instead of rounding
// them to binary floating point.
jsonv::MemberStatus DecodeBudget(const jsonv::Object& o, Budget& b) {
  VORN_TRY(jsonv::ReadText(o, "totalBudget", b.TotalBudget));
  VORN_TRY(jsonv::ReadText(o, "analysisBudget", b.AnalysisBudget));
  VORN_TRY(jsonv::ReadText(o, "storageBudget", b.StorageBudget));
  VORN_TRY(jsonv::ReadText(o, "downloadBudget", b.DownloadBudget));
  VORN_TRY(jsonv::ReadText(o, "aiServiceBudget", b.AIServiceBudget));
  VORN_TRY(jsonv::ReadText(o, "totalUsed", b.TotalUsed));
  return jsonv::ReadText(o, "expenseStatMonth", b.ExpenseStatMonth);
}

jsonv::MemberStatus DecodeRecord(const jsonv::Object& o, ProjectRecord& r) {
  // Both 42 and "42" are accepted here and give the same ID, the text 42. The other text members
  // go through ReadText.
  VORN_TRY(jsonv::ReadTextOrNumber(o, "id", r.ID));
  VORN_TRY(jsonv::ReadText(o, "code", r.Code));
  VORN_TRY(jsonv::ReadText(o, "name", r.Name));
  VORN_TRY(jsonv::ReadInt(o, "status", r.Status));
  VORN_TRY(jsonv::ReadInt(o, "type", r.Type));
  VORN_TRY(jsonv::ReadText(o, "zone", r.Zone));
  VORN_TRY(jsonv::ReadText(o, "createTime", r.CreateTime));
  VORN_TRY(jsonv::ReadNested(o, "projectLeader", r.ProjectLeader, DecodeMember));
  VORN_TRY(jsonv::ReadNested(o, "currentDomainUser", r.CurrentDomainUser, DecodeMember));
  return jsonv::ReadNested(o, "billingProject", r.Billing, DecodeBillingProject);
}

// Shares the nested decoders with DecodeRecord, so a change to DecodeMember or
// DecodeBillingProject alters both the list rows and the detail. No id is read here; Code is what
// identifies the project.
jsonv::MemberStatus DecodeDetail(const jsonv::Object& o, ProjectDetail& p) {
  VORN_TRY(jsonv::ReadText(o, "code", p.Code));
  VORN_TRY(jsonv::ReadText(o, "foreignCode", p.ForeignCode));
  VORN_TRY(jsonv::ReadText(o, "name", p.Name));
  VORN_TRY(jsonv::ReadInt(o, "status", p.Status));
  VORN_TRY(jsonv::ReadInt(o, "type", p.Type));
  VORN_TRY(jsonv::ReadText(o, "zone", p.Zone));
  VORN_TRY(jsonv::ReadText(o, "dataPermId", p.DataPermID));
  VORN_TRY(jsonv::ReadBool(o, "enabled", p.Enabled));
  VORN_TRY(jsonv::ReadText(o, "createBy", p.CreateBy));
  VORN_TRY(jsonv::ReadText(o, "createTime", p.CreateTime));
  VORN_TRY(jsonv::ReadText(o, "updateTime", p.UpdateTime));
  VORN_TRY(jsonv::ReadNested(o, "projectExtra", p.Extra, DecodeExtra));
  VORN_TRY(jsonv::ReadNested(o, "billingProject", p.Billing, DecodeBillingProject));
  VORN_TRY(jsonv::ReadNested(o, "projectLeader", p.ProjectLeader, DecodeMember));
  VORN_TRY(jsonv::ReadNested(o, "currentDomainUser", p.CurrentDomainUser, DecodeMember));
  return jsonv::ReadNested(o, "projectBudget", p.ProjectBudget, DecodeBudget);
}

}  // namespace

tl::expected<void, std::string> DecodeBillingInfo(const jsonv::Object& o, BillingInfo& b) {
  VORN_TRY(jsonv::ReadText(o, "code", b.Code));
  VORN_TRY(jsonv::ReadText(o, "name", b.Name));
  VORN_TRY(jsonv::ReadText(o, "balance", b.Balance));
  return jsonv::ReadText(o, "arrearsThreshold", b.ArrearsThreshold);
}

tl::expected<ProjectPage, std::string> DecodeProjectPage(const jsonv::Value& data) {
  ProjectPage page;
  if (data.is_null()) return page;
  VORN_TRY_ASSIGN(auto obj, jsonv::AsObject(data, "data"));
  VORN_TRY(jsonv::ReadInt(*obj, "total", page.Total));
  // find looks for exactly "records", without the fallback to other letter case that
  // DecodeRecordPage has. A missing or null list still returns the Total read above, with no
  // records.
  const jsonv::Value* recs = obj->find("records");
  if (recs == nullptr || recs->is_null()) return page;
  if (!recs->is_array()) return tl::unexpected(std::string("cannot unmarshal into field records of type array"));
  // The size is checked before any record is decoded, so an oversized list costs no further memory
  // for its records.
  VORN_TRY(jsonv::CheckPageRecords(recs->as_array().size()));
  for (const auto& item : recs->as_array()) {
    // One bad record fails the whole page. A null item becomes a zero record instead of being
    // skipped, so Records keeps the length and order of the JSON list: three items with a null in
    // the middle give three records. Keys isn't filled here.
    VORN_TRY_ASSIGN(auto rec, DecodeProjectRecord(item));
    page.Records.push_back(std::move(rec));
  }
  return page;
}

tl::expected<ProjectRecord, std::string> DecodeProjectRecord(const jsonv::Value& item) {
  ProjectRecord rec;
  if (!item.is_null()) {
    VORN_TRY_ASSIGN(auto o, jsonv::AsObject(item, "records"));
    VORN_TRY(DecodeRecord(*o, rec));
  }
  return rec;
}

tl::expected<ProjectDetail, std::string> DecodeProjectDetail(const jsonv::Value& data) {
  ProjectDetail p;
  // Null is a success with an empty Code, so a caller has to test Code, not just the result, to
  // know that a project was found.
  if (data.is_null()) return p;
  VORN_TRY_ASSIGN(auto obj, jsonv::AsObject(data, "data"));
  VORN_TRY(DecodeDetail(*obj, p));
  return p;
}

}  // namespace project
