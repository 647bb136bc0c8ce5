#pragma once
// Identifiers typed by users for workflows and workflow tasks: comma lists,
// the identifiers under one key of the merged parameters, and the shape of a
// workflow ID.
#include <string>
#include <string_view>
#include <vector>

#include "jsonv/value.h"

namespace wdl {

// The pieces of `raw` split at every ",", each trimmed of white space, empty
// pieces dropped, order and repeats kept; none for a blank text.
std::vector<std::string> SplitCommaIdentifiers(std::string_view raw);

// Every identifier under `key` of a merged parameter map: the key's texts
// (one non-empty text, a list of texts or the non-empty texts of a list of
// values), each split with SplitCommaIdentifiers, in order; repeats kept.
std::vector<std::string> WdlRmIdentifiersFromMerged(const jsonv::Object& m, const std::string& key);

// Exactly 24 ASCII hexadecimal digits (either case).
bool LooksLikeWorkflowID(std::string_view s);

}  // namespace wdl
