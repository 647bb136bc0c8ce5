// Workbook number formats on any format code: the first eight bytes give
// the number, the ninth the date system, the rest is the code. Showing a
// number must never crash, and a code that is read shows every number in
// bounded space.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "wdl/xlsx_numfmt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  double value = 0;
  std::memcpy(&value, data, sizeof value);
  const bool date1904 = (data[8] & 1) != 0;
  std::string_view code(reinterpret_cast<const char*>(data + 9), size - 9);
  auto shown = wdl::FormatXlsxNumber(value, code, date1904);
  // No code of n bytes makes more than a few hundred digits per byte.
  if (shown && shown->size() > 1024 + size * 400) abort();
  return 0;
}
