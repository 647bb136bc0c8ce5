// --json input: the text from the flag, standard input or VORN_JSON_PARAM,
// decoded and merged with flag values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "jsonv/json.h"
#include "params/json_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t mode = data[0];
  const uint8_t flags = data[1];
  std::string text(reinterpret_cast<const char*>(data + 2), size - 2);

  params::InputSources src;
  src.read_stdin = [&]() -> tl::expected<std::string, std::string> { return text; };
  src.json_env = [&]() -> std::optional<std::string> { return text; };

  std::string flag;
  switch (mode % 3) {
    case 0: flag = text; break;  // inline
    case 1: flag = "-"; break;   // standard input
    default: flag = ""; break;   // environment
  }

  // Flag values of every kind, each present or absent by one bit.
  params::FlagValues fv;
  if (flags & 1) fv.set("name", jsonv::Value("flag-name"));
  if (flags & 2) fv.set("page_size", jsonv::Value(0));
  if (flags & 4) fv.set("page_size", jsonv::Value(50));
  if (flags & 8) fv.set("tags", params::TextList({"a", "b"}));
  if (flags & 16) fv.set("force", jsonv::Value(false));
  if (flags & 32) fv.set("project_id", jsonv::Value(""));
  if (flags & 64) fv.set("region", jsonv::Value(nullptr));

  auto merged = params::MergeJSONInput(flag, fv, src);
  if (!merged) {
    if (merged.error().empty()) abort();
    return 0;
  }
  // The merged map must always be writable and read back as an object.
  std::string out = jsonv::Write(jsonv::Value(*merged));
  auto back = jsonv::Parse(out);
  if (!back || !back->is_object()) abort();
  return 0;
}
