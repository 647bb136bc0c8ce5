// The default text form of any decoded value, and of any floating number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "jsonv/json.h"
#include "output/text_form.h"
#include "text/float_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= sizeof(double)) {
    double d;
    std::memcpy(&d, data, sizeof d);
    (void)text::ShortFloatText(d);
    (void)output::DefaultText(jsonv::Value(d));
  }
  auto v = jsonv::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!v) return 0;
  (void)output::DefaultText(*v);
  return 0;
}
