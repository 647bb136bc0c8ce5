#pragma once
// Read and write permission of a remote record, from the platform's flags.
#include <string_view>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "data/record.h"

namespace data {

// Exactly "0", "n", "no" or "false" in any case (no trimming).
bool IsFalseish(std::string_view v);

// Nothing for a readable record; else deny_code with {"error":"no read
// permission"} when canRead, readAuth or readPermission is false-ish, or
// {"error":"no read permission (operateAuth)"} when operateAuth is a decimal
// integer of 0 or less. Empty and unknown flag texts allow.
tl::expected<void, codes::CliError> CheckReadPermission(const MetaQueryRecord& rec, int deny_code);
// The same with canWrite, writeAuth, writePermission and operateAuth.
tl::expected<void, codes::CliError> CheckWritePermission(const MetaQueryRecord& rec, int deny_code);

}  // namespace data
