#pragma once
// The platform calls behind `vorn table`: the user and built-in table lists,
// the look-up by exact name, a table's columns and one page of its records.
// Every call carries the domain headers of the current project and region,
// is idempotent and maps unknown answer codes to the data module's row.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "client/client.h"
#include "codes/cli_error.h"
#include "data/table_content.h"
#include "jsonv/value.h"

namespace data {

// The user tables (newest first as the platform orders them); `name`, when
// not empty, is passed on as the platform's name filter.
tl::expected<jsonv::Array, codes::CliError> FetchExcelList(client::Client& c, const std::string& project_id,
                                                          const std::string& name);
// The built-in tables, flattened in tree pre-order.
tl::expected<jsonv::Array, codes::CliError> FetchInnerExcelList(client::Client& c, const std::string& project_id);
// Both lists, merged without duplicates.
tl::expected<jsonv::Array, codes::CliError> FetchMergedTables(client::Client& c, const std::string& project_id,
                                                             const std::string& name);

// The id of the one table named exactly `name` (same bytes): 11402 when
// none, 11403 when several, 11404 when the one match has no id.
tl::expected<std::string, codes::CliError> GetExcelIDByExactName(client::Client& c, const std::string& project_id,
                                                                 const std::string& name);
// A table's columns (none when the platform sends none).
tl::expected<std::optional<std::vector<ExcelColumn>>, codes::CliError> GetExcelColumns(
    client::Client& c, const std::string& project_id, const std::string& excel_id);
// One page of a table's records.
tl::expected<ExcelContent, codes::CliError> GetExcelRecords(client::Client& c, const std::string& excel_id,
                                                           int64_t page, int64_t limit);

}  // namespace data
