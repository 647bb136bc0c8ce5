// The XLSX reader of batch input tables on any bytes (as a workbook file).
// It must fail cleanly or give rows without trailing empty cells and no
// trailing empty row.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "wdl/xlsx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto rows = wdl::ReadFirstSheetRows(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!rows) {
    if (rows.error().text.empty()) abort();
    return 0;
  }
  if (!rows->empty() && rows->back().empty()) abort();
  for (const auto& r : *rows) {
    if (!r.empty() && r.back().empty()) abort();
  }
  return 0;
}
