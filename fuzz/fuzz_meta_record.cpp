// File records from the platform: the tolerant scalars and the whole record.
// A record that decodes must write out and decode back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "data/flex.h"
#include "data/record.h"
#include "jsonv/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  std::string_view raw(reinterpret_cast<const char*>(bytes), size);

  // The scalars are handed the raw text of one JSON value; any other text
  // must not crash them, but only JSON text has to survive a round trip.
  const bool is_json = jsonv::Parse(raw).has_value();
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
