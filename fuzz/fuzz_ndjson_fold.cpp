// The fold of a command run's NDJSON event stream, on any bytes. Layout: 1
// byte for the size of the pieces the stream arrives in (0: one piece), then
// the stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "terminal/ndjson_fold.h"

namespace {

// The stream fed in pieces of `size` bytes; false when a line was too long.
bool Fold(std::string_view stream, size_t size, std::string& out) {
  terminal::NDJSONFold f;
  bool ok = true;
  for (size_t at = 0; at < stream.size() && ok; at += size) ok = f.Feed(stream.substr(at, size)).has_value();
  if (ok) f.Finish();
  out = f.output();
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t piece = data[0] == 0 ? stream.size() + 1 : data[0];

  std::string whole;
  std::string pieces;
  const bool whole_ok = Fold(stream, stream.size() + 1, whole);
  const bool pieces_ok = Fold(stream, piece, pieces);
  // Where the pieces end changes nothing.
  if (whole_ok != pieces_ok || whole != pieces) abort();
  // Every folded text stands on lines of its own.
  if (!whole.empty() && whole.back() != '\n') abort();

  // Line by line, the fold is AppendNDJSONLine of each line.
  if (whole_ok) {
    std::string by_line;
    std::string_view rest = stream;
    while (!rest.empty()) {
      const size_t nl = rest.find('\n');
      std::string_view line = rest.substr(0, nl);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      terminal::AppendNDJSONLine(by_line, line);
      if (nl == std::string_view::npos) break;
      rest.remove_prefix(nl + 1);
    }
    if (by_line != whole) abort();
  }
  return 0;
}
