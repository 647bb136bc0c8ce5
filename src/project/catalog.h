#pragma once
// The platform dictionary's preset lists behind projects (tags, omics
// technologies), the catalogue key that matches user input against them,
// and the rows of `vorn project tags`, `omics` and `omics_tools`.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "jsonv/value.h"

namespace client {
class Client;
}

namespace project {

// The two lists: parent code and tags of each.
inline constexpr const char* kTagDictParent = "public_libaray_tag";
inline constexpr const char* kTagDictTags = "project";
inline constexpr const char* kOmicsDictParent = "omics_tech";
inline constexpr const char* kOmicsDictTags = "workflow";

// One enabled dictionary entry.
struct DictEntry {
  std::string Code;
  std::string Name;
  std::string Value;  // items separated by "|"
  int64_t Sort = 0;
  bool Enabled = false;
};

// The answer's data as entries (all of them, disabled ones included).
tl::expected<std::vector<DictEntry>, std::string> DecodeDictEntries(const jsonv::Value& data);
// Keeps the enabled entries, ordered by Sort, then Name (byte order).
std::vector<DictEntry> EnabledSorted(std::vector<DictEntry> entries);

// Most text the rows of one catalogue list may hold: the tag rows (an
// entry's name with each item of its value) and the tools of the omics rows.
inline constexpr size_t kMaxCatalogRowsText = size_t{64} << 20;

// Most rows one catalogue listing shows.
inline constexpr size_t kMaxCatalogRows = 50000;

// GET listByParentCode (tags only when not empty), idempotent; the entries
// are decoded as they are read, within the bounds of an answer. Client
// errors unchanged; an undecodable answer or a list of more than
// jsonv::kMaxPageRecords entries: 99999.
tl::expected<std::vector<DictEntry>, codes::CliError> FetchSystemDict(client::Client& c, const std::string& parent_code,
                                                                      const std::string& tags);
// The same for a catalogue listing, whose rows are made from the entries'
// items: values whose items make more than kMaxCatalogRows rows or
// kMaxCatalogRowsText of them are 99999 as well.
tl::expected<std::vector<DictEntry>, codes::CliError> FetchListingDict(client::Client& c,
                                                                       const std::string& parent_code,
                                                                       const std::string& tags);
// The items of the entries' values counted as rows, each with its entry's
// name: past kMaxCatalogRows rows or kMaxCatalogRowsText, the error.
tl::expected<void, std::string> CheckDictItems(const std::vector<DictEntry>& entries);

// Trimmed, Unicode lower-cased, every " " and "-" turned into "_".
std::string NormalizeCatalogKey(std::string_view text);

// The "|"-separated items of a value, trimmed, empty ones dropped.
std::vector<std::string> DictValueItems(std::string_view value);
// The same items one by one, none of them kept.
void ForEachDictValueItem(std::string_view value, const std::function<void(std::string_view)>& fn);

struct OmicsTool {
  std::string Name;         // name
  std::string Description;  // description (the tool's intro)
};
// Tools of each technology code.
using ToolsByCode = std::map<std::string, std::vector<OmicsTool>>;

// A list of tools past jsonv::kMaxPageRecords is refused as a page ("too
// many records"), the tools of all lists past kMaxCatalogRows as the rows
// of a listing ("too many rows").
tl::expected<ToolsByCode, std::string> DecodeResearchDirectionTools(const jsonv::Value& data);
// The tools the entries' rows show (a code's tools with each entry of that
// code) counted as rows, within kMaxCatalogRows and kMaxCatalogRowsText.
tl::expected<void, std::string> CheckOmicsToolRows(const std::vector<DictEntry>& entries, const ToolsByCode& tools);
// GET listResearchDirectionTools for the entries' non-empty codes (joined
// by ","); no request when there are none. Rows of the entries past those
// bounds: 99999, as an undecodable answer.
tl::expected<ToolsByCode, codes::CliError> FetchResearchDirectionTools(client::Client& c,
                                                                      const std::vector<DictEntry>& entries);

struct ProjectTagItem {
  std::string PrimaryTag;    // primary_tag
  std::string SecondaryTag;  // secondary_tag
};
struct ProjectOmicsDictItem {
  std::string Code;   // code
  std::string Name;   // name
  std::string Omics;  // omics
};
struct ProjectOmicsItem {
  std::string Code;               // code
  std::vector<OmicsTool> Tools;   // tools; tool_count is their number
};

// One row per value item, sorted by primary then secondary tag.
std::vector<ProjectTagItem> BuildProjectTagItems(const std::vector<DictEntry>& entries);
// Items trimmed and joined with ", ", empty ones kept; "" for "".
std::string FormatOmicsDictValue(std::string_view value);
std::vector<ProjectOmicsDictItem> BuildProjectOmicsDictItems(const std::vector<DictEntry>& entries);
std::vector<ProjectOmicsItem> BuildProjectOmicsItems(const std::vector<DictEntry>& entries, const ToolsByCode& tools);

// Payloads (records in field order; the tag list is null when empty) and the
// NDJSON records of the omics lists (maps).
jsonv::Value ProjectTagItemsValue(const std::vector<ProjectTagItem>& rows);
jsonv::Value ProjectOmicsDictItemsValue(const std::vector<ProjectOmicsDictItem>& rows, bool records);
jsonv::Value ProjectOmicsItemsValue(const std::vector<ProjectOmicsItem>& rows, bool records);

}  // namespace project
