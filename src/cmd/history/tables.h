#pragma once
// The table renderers of `vorn history ls` and `vorn history get`.
#include <iosfwd>

#include "jsonv/value.h"
#include "output/emit.h"

namespace cmd {

// The list payload (records, page, page_size, total): "No history records
// found." or the list table, then the page line in paged mode. Any other
// payload is written in its default text form.
output::EmitResult RenderHistoryTable(std::ostream& w, const jsonv::Value& data);
// One record as a key/value table without header.
output::EmitResult RenderHistoryRecordTable(std::ostream& w, const jsonv::Value& data);

// The output schema of one record: each key to its type word.
jsonv::Value RecordOutputSchema();

}  // namespace cmd
