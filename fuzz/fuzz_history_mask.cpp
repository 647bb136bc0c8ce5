// The history's masking of a --json value: whatever the text, the line kept
// holds no value under a secret key. Text that stays must be JSON whose
// secret members all read "****" (or a source name, kept as it is); anything
// else is masked whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "history/sanitize.h"
#include "jsonv/json.h"

namespace {

bool HoldsASecret(const jsonv::Value& v) {
  if (v.is_object()) {
    for (const auto& [key, member] : v.as_object().members()) {
      if (history::IsSecretJSONKey(key)) {
        if (!member.is_string() || member.as_string() != history::kMask) return true;
      } else if (HoldsASecret(member)) {
        return true;
      }
    }
  } else if (v.is_array()) {
    for (const auto& item : v.as_array()) {
      if (HoldsASecret(item)) return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string out = history::MaskJSONSecrets(text);
  if (text.empty() || text == "-" || text.front() == '@') {
    if (out != text) abort();
    return 0;
  }
  if (out == history::kMask) return 0;
  auto parsed = jsonv::Parse(out, {.objects_as_records = true});
  if (!parsed || HoldsASecret(*parsed)) abort();
  // Masking what was kept changes nothing more.
  if (history::MaskJSONSecrets(out) != out) abort();
  return 0;
}
