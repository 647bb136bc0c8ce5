#pragma once
// The order of workflow versions ("1.1.2" below "1.1.10") and the two rules
// that keep the number of an edited version rising.
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "jsonv/value.h"

namespace wdl {

// -1, 0 or 1 as a ranks below, equal to or above b. Segments split at every
// "."; a missing segment is the empty text. Two segments that both read as
// 64-bit decimal integers (optional sign, leading zeros allowed) compare as
// numbers; any other pair compares byte by byte, a prefix ranking lower.
int CompareWorkflowVersions(std::string_view a, std::string_view b);

// The highest `version` (as text, empty ones skipped) of the objects in the
// row's `version_list`; the first of equal-ranking ones; "" when none.
std::string MaxWorkflowVersion(const jsonv::Object& row);

// A new version below the current one: 30607.
tl::expected<void, codes::CliError> ValidateNewVersion(const std::string& current_version,
                                                       const std::string& new_version);

// A new version above the current one must also lie above the row's highest
// version, else 30607 naming `new_name` (the row's name when empty).
tl::expected<void, codes::CliError> ValidateNewVersionAgainstMax(const jsonv::Object& row,
                                                                 const std::string& current_version,
                                                                 const std::string& new_version,
                                                                 const std::string& new_name);

}  // namespace wdl
