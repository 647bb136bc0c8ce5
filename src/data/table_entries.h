#pragma once
// The project's table list: entries of the user and built-in lists as the
// platform sends them, flattened, merged, filtered by name and cut into rows.
//
// An entry is a JSON object held as a jsonv::Value (null for a null element
// of the answer). Nothing here talks to the platform.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "jsonv/value.h"

#include "data/paging.h"

namespace data {

// The text of a field of an entry: a text unchanged, a missing key or null
// as "", any other value in its default text form (1e+06, [a b], map[k:v]).
std::string TableFieldText(const jsonv::Value& entry, std::string_view key);

// The text of an entry's `id`. A number keeps the exact text it arrived in
// (12345678901234567 stays that, never 1.2345678901234568e+16), so the id
// sent back to the platform is the one it gave; other values as
// TableFieldText.
std::string TableIDText(const jsonv::Value& entry);

// Takes an answer's `data` as a list of entries (moved out of it): absent or
// null data gives an empty list; null elements stay (as null); an element of
// any other kind than an object, data that is not a list, or a list of more
// than jsonv::kMaxPageRecords entries is an error (the reader's text).
tl::expected<jsonv::Array, std::string> DecodeTableList(jsonv::Value* data);

// The nodes of a tree in pre-order: each node, then its `children` (only
// when that is a list; elements that are not objects are skipped). A node
// leaves its `children` behind: they follow it as entries of their own (a
// copy with every node would cost the depth of the tree times its size).
jsonv::Array FlattenExcelTree(jsonv::Array nodes);

// The user list, then the built-in list, without duplicates: the key of an
// entry is its id, or its name when it has no id; an entry with neither, a
// null entry and a key seen before are dropped. The first one wins.
jsonv::Array MergeExcelLists(const jsonv::Array& user, const jsonv::Array& inner);

// Entries whose name contains `pattern`, without regard to letter case;
// "*" and "?" are ordinary characters here. An empty pattern keeps all.
jsonv::Array FilterTablesByName(const jsonv::Array& entries, std::string_view pattern);

// Whether the text holds a wildcard character ("*" or "?").
bool HasWildcard(std::string_view pattern);
// A wildcard pattern matched against a whole name, without regard to letter
// case: "*" any run of characters, "?" exactly one character.
bool WildcardMatch(std::string_view pattern, std::string_view name);
// The filter of `table find`: a pattern without wildcards as
// FilterTablesByName; one with wildcards as WildcardMatch over the name.
jsonv::Array FindTablesByName(const jsonv::Array& entries, std::string_view pattern);

// The pattern without its leading and trailing "*", then without its
// leading and trailing "?" (*?ab?* gives ab, ?*ab gives *ab).
std::string TrimWildcards(std::string_view pattern);

// One row of the table list.
struct TableListItem {
  std::string name;
  std::string creator;
  std::string create_date;
};

// One row per entry: name, createBy (else createdBy), createTime (else
// createdAt); "-" for each that yields no text.
std::vector<TableListItem> BuildTableListItems(const jsonv::Array& entries);

// The JSON payload element (a record: name, creator, create_date) and the
// NDJSON record (a map) of a row.
jsonv::Value TableListItemRecord(const TableListItem& item);
jsonv::Value TableListItemMap(const TableListItem& item);


// The rows [start, end) of a page of `total` rows (page and size already
// clamped). A page beyond the end, however large, gives start == end == total.
struct PageSpan {
  size_t start = 0;
  size_t end = 0;
};
PageSpan PageBounds(int64_t page, int64_t page_size, size_t total);

}  // namespace data
