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
  for (const auto& r : *records) {
    if (r.size() != records->front().size()) abort();
    for (const auto& field : r) {
      if (field.find("\r\n") != std::string::npos) abort();
    }
  }
  return 0;
}
