#pragma once
// The project records of the platform's answers: the rows of the project
// list, the project detail and the member records they share.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "jsonv/value.h"

namespace project {

struct UserInfo {
  std::string Username;  // username
  std::string Email;     // email
};

struct RoleInfo {
  std::string Code;  // code, a colon-separated path such as "project:leader"
  std::string Name;  // name
};

struct DomainMember {
  std::optional<UserInfo> User;  // user
  std::optional<RoleInfo> Role;  // role
};

// A billing group; the amounts are decimal numbers sent as JSON strings.
struct BillingInfo {
  std::string Code;              // code
  std::string Name;              // name
  std::string Balance;           // balance
  std::string ArrearsThreshold;  // arrearsThreshold
};

struct BillingProject {
  std::optional<BillingInfo> Billing;  // billing
};

// One row of userPageProjects.
struct ProjectRecord {
  std::string ID;          // id (a JSON number is kept as its literal text)
  std::string Code;        // code
  std::string Name;        // name
  int64_t Status = 0;      // status
  int64_t Type = 0;        // type
  std::string Zone;        // zone
  std::string CreateTime;  // createTime
  std::optional<DomainMember> ProjectLeader;      // projectLeader
  std::optional<DomainMember> CurrentDomainUser;  // currentDomainUser
  std::optional<BillingProject> Billing;          // billingProject
};

struct ProjectPage {
  std::vector<ProjectRecord> Records;  // records
  int64_t Total = 0;                   // total
  // Each record's JSON text as decoded (every member) hashed under the
  // process's key (platform::KeyedHash), in order, when asked for: what the
  // walk over every page compares to find a page that repeats the one before.
  std::vector<uint64_t> Keys;
};

struct ProjectExtra {
  std::string InitTime;      // initTime
  std::string NumClicks;     // numClicks
  std::string StorageQuota;  // storageQuota
  int64_t As3D = 0;          // as3d
};

struct Budget {
  std::string TotalBudget, AnalysisBudget, StorageBudget, DownloadBudget, AIServiceBudget, TotalUsed,
      ExpenseStatMonth;
};

// The `data` of getDetailByCode.
struct ProjectDetail {
  std::string Code;         // code; empty: the platform returned no project
  std::string ForeignCode;  // foreignCode
  std::string Name;         // name
  int64_t Status = 0;       // status
  int64_t Type = 0;         // type
  std::string Zone;         // zone
  std::string DataPermID;   // dataPermId
  bool Enabled = false;     // enabled
  std::string CreateBy;     // createBy
  std::string CreateTime;   // createTime
  std::string UpdateTime;   // updateTime
  std::optional<ProjectExtra> Extra;              // projectExtra
  std::optional<BillingProject> Billing;          // billingProject
  std::optional<DomainMember> ProjectLeader;      // projectLeader
  std::optional<DomainMember> CurrentDomainUser;  // currentDomainUser
  std::optional<Budget> ProjectBudget;            // projectBudget

  const BillingInfo* BillingGroup() const {
    return Billing && Billing->Billing ? &*Billing->Billing : nullptr;
  }
};

// Decoders; null decodes to the zero record. Errors are the decoder's messages.
// The user record nested in several answers (username, email).
tl::expected<void, std::string> DecodeUserInfo(const jsonv::Object& o, UserInfo& u);
tl::expected<void, std::string> DecodeBillingInfo(const jsonv::Object& o, BillingInfo& out);
// One record of a page (null: the zero record).
tl::expected<ProjectRecord, std::string> DecodeProjectRecord(const jsonv::Value& item);
tl::expected<ProjectPage, std::string> DecodeProjectPage(const jsonv::Value& data);
tl::expected<ProjectDetail, std::string> DecodeProjectDetail(const jsonv::Value& data);

}  // namespace project
