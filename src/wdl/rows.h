#pragma once
// The display rows of a workflow listing, one per raw record of the project's
// workflow service or of the public library, with the origin project's name
// and the price looked up on the way.
#include <map>
#include <string>
#include <vector>

#include "jsonv/value.h"

namespace client {
class Client;
}

namespace wdl {

// One row; every field is text and may be empty.
struct ListItem {
  std::string Name;
  std::string OfficialTag;  // "VORN" for an official workflow
  std::string Creator;
  std::string CreatedAt;    // display form of timefmt::FormatWdlDateTime
  std::string Origin;
  std::string Tags;
  std::string Price;        // price text, "free", or "" when unknown
  std::string Description;

  // The row as a record: name, official_tag, creator, created_at, origin,
  // tags, price, description; the texts move over.
  jsonv::Value ToJSON() &&;
  // The name, and after one space the official tag when there is one.
  std::string DisplayName() const;
};

// Look-ups remembered for the building of one listing (all its pages).
struct ListCaches {
  std::map<std::string, std::string> project_names;  // by origin project code
  std::map<std::string, std::string> prices;         // by origin id "|" billing type
};

struct OtherInfo {
  std::string workflow_tag;
  std::string official_tag;
  std::string price;
};

// One row per record, in order; price and project-name requests are sent one
// after another. Never fails: what cannot be fetched stays empty.
std::vector<ListItem> BuildWdlListItems(client::Client& c, const jsonv::Array& records, bool is_public,
                                        ListCaches& caches);

// The tags, official tag and price of one record. A project record's price
// is "free" for an empty or "0" billing type, else fetched (once per origin
// id and billing type when `prices` is given); "0", "0.0" and "0.00" read free.
OtherInfo GetWdlOtherInfo(client::Client& c, const jsonv::Object& record, bool is_public,
                          std::map<std::string, std::string>* prices);

// The first version's description; "" without a first version.
std::string GetWdlDesc(const jsonv::Object& record);

// The id prices are keyed by: `origin_id` when `origin_type` is set and
// `is_edit` reads "0", else `id`.
std::string GetWdlOriginID(const jsonv::Object& record);

// Where a project workflow came from: "项目内创建", "公共库", or the name of
// its origin project (looked up; a failed look-up gives "" and is not
// remembered in `names`).
std::string GetWdlOriginProjectName(client::Client& c, const jsonv::Object& record,
                                    std::map<std::string, std::string>* names);

// The non-empty texts of a public record's `tags`, joined with ",".
std::string JoinWdlTags(const jsonv::Object& record);

}  // namespace wdl
