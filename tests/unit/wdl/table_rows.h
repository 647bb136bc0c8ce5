#pragma once
// A table's records as lists of their cells' texts, for comparing in tests.
#include <string>
#include <vector>

#include "wdl/input_table.h"

namespace wdltest {

using Rows = std::vector<std::vector<std::string>>;

inline Rows RowsOf(const wdl::InputTable& t) {
  Rows rows(t.records());
  for (size_t r = 0; r < t.records(); ++r) {
    for (size_t c = 0; c < t.width(r); ++c) rows[r].emplace_back(t.cell(r, c));
  }
  return rows;
}

}  // namespace wdltest
