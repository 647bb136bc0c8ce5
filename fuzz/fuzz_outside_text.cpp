// The checks and cuts applied to outside text: the 4 KiB cut of quoted
// text, the masking of URL passwords and the header-value test, on any bytes.
// Layout: 1 byte for the cut (0..255 bytes), then the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/untrusted.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t max = data[0];
  std::string_view s(reinterpret_cast<const char*>(data + 1), size - 1);

  // The cut is a prefix of at most `max` bytes, marked when anything was cut.
  const std::string cut = text::CapQuoted(s, max);
  if (s.size() <= max) {
    if (cut != s) abort();
  } else {
    if (!cut.ends_with("…")) abort();
    const std::string_view kept = std::string_view(cut).substr(0, cut.size() - std::string_view("…").size());
    if (kept.size() > max || s.substr(0, kept.size()) != kept) abort();
  }

  // Masking is stable: masking what was masked changes nothing more.
  const std::string masked = text::MaskURLUserInfo(s);
  if (text::MaskURLUserInfo(masked) != masked) abort();

  // A value safe for a header holds no CR, LF or NUL.
  if (text::IsHeaderValueSafe(s) && s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) abort();
  if (text::HasControl(s) == false && !text::IsHeaderValueSafe(s)) abort();
  return 0;
}
