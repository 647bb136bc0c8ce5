// The CSV/TSV reader of batch input tables on any bytes. The first byte picks
// the separator (even: comma, odd: tab); every record must come back as wide
// as the first one, and no field may keep a CRLF.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "wdl/input_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const char sep = (data[0] & 1) != 0 ? '\t' : ',';
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  auto records = wdl::ReadDelimitedText(text, sep);
  if (!records) {
    if (records.error().empty()) abort();
    return 0;
  }
  for (size_t r = 0; r < records->records(); ++r) {
    if (records->width(r) != records->width(0)) abort();
    for (size_t c = 0; c < records->width(r); ++c) {
      if (records->cell(r, c).find("\r\n") != std::string_view::npos) abort();
    }
  }
  return 0;
}
