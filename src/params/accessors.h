#pragma once
// Readers of the merged parameter map, and the paging hint under list tables.
// They never fail: a missing or unsuitable value gives the empty text, the
// default integer or an empty list.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "jsonv/value.h"

namespace params {

// The value under key as text: "" when absent or null; a text as it is;
// anything else in TextForm (a whole number such as 1234567 as an integer).
std::string StrFromMap(const jsonv::Object& m, std::string_view key);

// The value under key as an integer: an integer as it is; a floating number
// truncated toward zero (beyond the 64-bit range: the smallest 64-bit
// integer); absent, null and every other kind ("5", true) give default_val.
int64_t IntFromMerged(const jsonv::Object& m, std::string_view key, int64_t default_val);

// For the keys in order, the first value that yields non-empty texts: a list
// (its non-empty text items, others skipped) or a non-empty text (one item,
// not split at commas). An empty list when no key yields one.
std::vector<std::string> StringSliceFromMerged(const jsonv::Object& m, const std::vector<std::string>& keys);

// The non-empty texts of the list under key joined with `sep`; other items
// are skipped; "" when the member is absent or not a list.
std::string JoinTextItems(const jsonv::Object& m, std::string_view key, std::string_view sep);

// The paging line for a payload map holding the integers "total", "page" and
// "page_size":
//   "共 45 条，第 1/3 页，使用 --page 2 查看下一页\n"
// the "，使用 ..." part only when the page is not the last; "" when the total
// is 0 or less. A page below 1 counts as 1, a size below 1 as 20; values that
// are not integers count as absent.
std::string PaginationHint(const jsonv::Object& m);
std::string PaginationHint(const jsonv::Value& payload);

}  // namespace params
