// The XLSX reader of batch input tables on any bytes (as a workbook file).
// It must fail cleanly or give rows without trailing empty cells and no
// trailing empty row.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "wdl/xlsx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto table = wdl::ReadFirstSheetRows(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!table) {
    if (table.error().text.empty()) abort();
    return 0;
  }
  const size_t records = table->records();
  if (records > 0 && table->width(records - 1) == 0) abort();
  for (size_t r = 0; r < records; ++r) {
    const size_t width = table->width(r);
    if (width > 0 && table->cell(r, width - 1).empty()) abort();
  }
  return 0;
}
