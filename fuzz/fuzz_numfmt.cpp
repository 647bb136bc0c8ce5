// Workbook number formats on any format code: the first eight bytes give
// the number, the ninth the date system, the rest is the code. The code is
// read once and shows the number, its negative and zero: that must never
// crash, a code longer than a spreadsheet keeps is never read, and no shown
// text is longer than a cell holds. The same bytes as a stored cell value
// are kept as they are unless they are a finite number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "text/utf8.h"
#include "wdl/xlsx.h"
#include "wdl/xlsx_numfmt.h"

namespace {

size_t Characters(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0, len = 0; i < s.size(); i += len, ++n) text::DecodeRune(s, i, &len);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  double value = 0;
  std::memcpy(&value, data, sizeof value);
  const bool date1904 = (data[8] & 1) != 0;
  std::string_view code(reinterpret_cast<const char*>(data + 9), size - 9);
  const wdl::XlsxNumberFormat format(code);
  const bool refused = Characters(code) > wdl::kXlsxMaxFormatCode && !format.ShowsStored();
  for (double v : {value, -value, 0.0}) {
    auto shown = format.Show(v, date1904);
    if (shown && (refused || Characters(*shown) > wdl::kXlsxMaxCellText)) abort();
  }
  const std::string stored(code);
  const std::string kept = wdl::XlsxNumberText(stored);
  if (kept != stored && !wdl::XlsxStoredNumber(stored)) abort();
  if (wdl::XlsxStoredNumber(stored) && !std::isfinite(*wdl::XlsxStoredNumber(stored))) abort();
  return 0;
}
