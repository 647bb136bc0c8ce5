#pragma once
// Billing groups the signed-in user may charge projects to: the list, the
// look-up by exact name, and the rows of `vorn billing ls`.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "jsonv/value.h"
#include "project/records.h"

namespace client {
class Client;
}

namespace project {

// One billing group of listByUser.
struct BillingRecord {
  std::string CreateBy;          // createBy: id of the creating user
  std::string CreateTime;        // createTime: its first 10 bytes are the date
  std::string Code;              // code
  std::string Name;              // name
  std::string Balance;           // balance (decimal text)
  std::string ArrearsThreshold;  // arrearsThreshold (decimal text)
  int64_t Status = 0;            // status
  std::optional<UserInfo> CreateByUser;  // createByUser, when the server includes it
};

// One row of `vorn billing ls`.
struct BillingListItem {
  std::string BillingGroup;  // billing_group
  std::string Status;        // status
  std::string Creator;       // creator
  std::string CreateDate;    // create_date
};

// A list of billing groups; null decodes to an empty list. Errors are the
// decoder's messages.
tl::expected<std::vector<BillingRecord>, std::string> DecodeBillingRecords(const jsonv::Value& data);

// GET listByUser (sources "1,99"), idempotent. Client errors unchanged; an
// undecodable list: 82001 "unmarshal billing groups: ...".
tl::expected<std::vector<BillingRecord>, codes::CliError> FetchBillingGroupsByUser(client::Client& c);

// The first group (in the server's order) whose trimmed name equals the
// trimmed `name`, case-sensitively. None: 40207 with "billing group %q not
// found" and `name` as given. Fetch errors unchanged.
tl::expected<BillingRecord, codes::CliError> FetchBillingGroupByName(client::Client& c, const std::string& name);
// The same choice over a list already fetched.
tl::expected<BillingRecord, codes::CliError> FindBillingGroupByName(const std::vector<BillingRecord>& groups,
                                                                    const std::string& name);

// "normal", "low_balance", "arrears", "data_pending_cleanup", "data_cleaned", else "unknown_%d".
std::string MapBillingStatus(int64_t status);

// The creator ids whose names must be looked up: createBy of every group
// without a createByUser name, non-empty, each once in order of first appearance.
std::vector<std::string> CreatorIDsToLookUp(const std::vector<BillingRecord>& groups);

// One row per group in the server's order; `user_names` maps ids to names.
std::vector<BillingListItem> BuildBillingListItems(const std::vector<BillingRecord>& groups,
                                                   const std::map<std::string, std::string>& user_names);

// Rows whose lower-cased group name contains the trimmed, lower-cased
// keyword; an empty keyword keeps all. Order is kept.
std::vector<BillingListItem> FilterBillingByName(std::vector<BillingListItem> rows, std::string_view keyword);

// The payload row (a record, fields in order) and the NDJSON record (a map).
jsonv::Value BillingListItemValue(const BillingListItem& row);
jsonv::Value BillingListItemRecord(const BillingListItem& row);

}  // namespace project
