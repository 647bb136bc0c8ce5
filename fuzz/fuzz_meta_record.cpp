// File records from the platform: the tolerant scalars and the whole record.
// A record that decodes must write out and decode back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "data/flex.h"
#include "data/record.h"
#include "jsonv/json.h"
#include "text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  std::string_view raw(reinterpret_cast<const char*>(bytes), size);

  // The scalars are handed the raw text of one JSON value; any other text
  // must not crash them, but only JSON text has to survive a round trip, and
  // only well-formed UTF-8 (FlexString keeps the text of a value that is not
  // a string as it is, which the writer writes with U+FFFD for each
  // ill-formed byte).
  bool well_formed = true;
  for (size_t i = 0, n = 0; i < raw.size() && well_formed; i += n) {
    well_formed = !text::InvalidRune(text::DecodeRune(raw, i, &n), n);
  }
  const bool is_json = well_formed && jsonv::Parse(raw).has_value();
  data::FlexInt fi;
  if (fi.UnmarshalJSON(raw) && is_json) {
    data::FlexInt again;
    if (!again.UnmarshalJSON(jsonv::Write(fi.ToJSON())) || again != fi) abort();
  }
  data::FlexString fs;
  if (fs.UnmarshalJSON(raw) && is_json) {
    data::FlexString again;
    if (!again.UnmarshalJSON(jsonv::Write(fs.ToJSON())) || again != fs) abort();
  }

  data::MetaQueryRecord rec;
  if (!rec.UnmarshalJSON(raw)) return 0;
  const std::string written = jsonv::Write(rec.ToJSON());
  data::MetaQueryRecord back;
  if (auto r = back.UnmarshalJSON(written); !r) abort();
  if (!(back == rec)) abort();
  return 0;
}
