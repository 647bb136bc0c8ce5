#pragma once
// What the project catalog commands (tags, omics, omics_tools) share.
#include <functional>
#include <iosfwd>
#include <utility>
#include <vector>

#include "cmd/command.h"
#include "output/table.h"

namespace cmd {

// The frame the three tables share: a payload that is not a list is written
// in its default text form, an empty list as `empty_text` (and null too where
// the list is sent as null when empty); otherwise `rows_of` adds each item's
// rows to the list table.
output::EmitResult RenderCatalogTable(std::ostream& w, const jsonv::Value& payload, bool null_is_empty,
                                      const char* empty_text, const output::ListTableConfig& cfg,
                                      const std::function<void(const jsonv::Value& item, std::vector<output::Row>& rows)>& rows_of);

// An entry without parameters whose output is a list of objects with the
// given item keys and type words.
schema::Spec CatalogSpec(const char* key, const char* description,
                         std::vector<std::pair<const char*, const char*>> items);

// Emits a list (`n` items) with its NDJSON records.
RunResult EmitCatalog(const Run& run, jsonv::Value payload, jsonv::Value records, size_t n, output::TableFunc table);

}  // namespace cmd
