// Our own JSON reader against the library reader. On any text: what the fast
// reader takes, the library reader takes and builds the same (member order,
// number literals, ill-formed UTF-8 and lone surrogates read as U+FFFD), and
// words a fault alike whether it builds or only looks for the fault. On
// the input's bytes as one string: both readers read them as the writer
// writes them. On a wide object named by the input's bytes (many members,
// names repeated): both readers keep the last value of each name at the place
// of its first, as setting the members one by one does.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "../tests/support/json_describe.h"
#include "jsonv/json.h"
#include "jsonv/reader.h"

namespace {

using jsonv::detail::ReadStatus;
using testsupport::DescribeJson;

[[noreturn]] void Fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(text.size()), text.data());
  abort();
}

jsonv::detail::ReadLimits Limits(bool records) {
  return {.objects_as_records = records, .max_depth = jsonv::kMaxDepth, .max_values = jsonv::kMaxValues};
}

// Both readers on one text; the description of what the fast one built, or
// "" when it left the text to the library reader. What the library reader
// finds wrong with a text it words alike when it only looks for the fault.
std::string Agree(std::string_view text, bool records) {
  auto fast = jsonv::detail::Read(text, Limits(records));
  auto lib = jsonv::detail::LibraryRead(text, Limits(records));
  const std::optional<std::string> fault = jsonv::detail::DescribeFault(text, Limits(records));
  if (lib ? fault.has_value() : fault != lib.error()) Fail("the fault is worded otherwise", text);
  if (fast.status != ReadStatus::Ok) return "";
  if (!lib) Fail("the library reader refuses what the fast reader took", text);
  std::string described = DescribeJson(fast.value);
  if (described != DescribeJson(*lib)) Fail("the readers differ", text);
  return described;
}

// The bytes as a string literal (quotes, backslashes and control bytes made
// blanks) read as the writer's text of the same bytes.
void AgreeWithWriter(std::string_view bytes) {
  std::string body(bytes);
  for (char& c : body) {
    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  const std::string literal = "\"" + body + "\"";
  const std::string read = Agree(literal, false);
  if (read.empty()) Fail("the fast reader left a plain string", literal);
  auto written = jsonv::Parse(jsonv::Quote(body));
  if (!written) Fail("the writer's text does not read", body);
  if (DescribeJson(*written) != read) Fail("the writer and the readers differ", body);
}

// An object whose member i is named after byte i and i's last two bits
// (164 names at most, so repeated in any longer object), valued i, of the
// first 1,024 bytes at most; and the same object set member by member.
void AgreeOnWideObject(std::string_view bytes, bool records) {
  bytes = bytes.substr(0, 1024);
  std::string text = "{";
  jsonv::Object want(records);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const std::string name = "k" + std::to_string(static_cast<unsigned char>(bytes[i]) % 41 + 41 * (i & 3));
    text += (i ? ",\"" : "\"") + name + "\":" + std::to_string(i);
    want.set(name, static_cast<int>(i));
  }
  text += "}";
  const std::string read = Agree(text, records);
  if (read.empty()) Fail("the fast reader left a plain object", text);
  auto v = jsonv::Parse(text, {.objects_as_records = records});
  if (!v || jsonv::Write(*v) != jsonv::Write(jsonv::Value(std::move(want)))) Fail("repeated names merged wrongly", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool records : {false, true}) {
    Agree(text, records);
    AgreeOnWideObject(text, records);
  }
  AgreeWithWriter(text);
  return 0;
}
