#pragma once
// Small helpers the data and workflow commands share: the current zone and
// project, the y/N answer, integers typed by people or sent as text, the task
// id of a copy or move, and the switch that disables copying across regions.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "data/values.h"
#include "jsonv/value.h"

namespace config {
struct Config;
}

namespace data {

// (zone code of the current region, current project); two empty texts
// without a configuration.
std::pair<std::string, std::string> ZoneProjectFromCfg(const config::Config* cfg);

// Exactly "y" or "yes" after trimming and lower-casing.
bool ConfirmYes(std::string_view answer);

// The decimal integer at the start of s: blanks (not line breaks) skipped, an
// optional sign, digits up to the first other character. Fails when no digit
// follows, a line break comes first, or the value overflows 64 bits.
tl::expected<int64_t, std::string> StringToInt(std::string_view s);

// The task id of an answer's data: the first of taskId, task_id, id whose
// text form is neither empty nor "<nil>" (a decoded number as its literal
// text, so 2085665045460115458 stays whole); else "<prefix>-YYYYMMDDhhmmss"
// in local time.
std::string EnsureTaskID(const jsonv::Value* data, std::string_view prefix);
std::string EnsureTaskID(const jsonv::Value* data, std::string_view prefix,
                         std::chrono::system_clock::time_point now);

// Nothing unless VORN_CROSS_REGION_COPY_ENABLED is 0, no, off or false (any
// case, not trimmed): then CLI code 10610 {"error":"跨片区复制已被禁用"}.
tl::expected<void, codes::CliError> AssertCrossRegionCopyAvailable();
// The same over the variable's value (none: unset).
tl::expected<void, codes::CliError> AssertCrossRegionCopyAvailable(const std::optional<std::string>& value);

// FormatSize (data/values.h) is the byte-count text of the workflow listings.

}  // namespace data
