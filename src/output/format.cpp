/*
 * Maps format texts to Format values and back; not a full round trip, since unknown text parses to
 * Other, which is named "json".
 */
#include "output/format.h"

namespace output {

Format ParseFormat(std::string_view text) {
  if (text == "table") return Format::Table;
  if (text == "json") return Format::Json;
  if (text == "ndjson") return Format::Ndjson;
  return Format::Other;
}

std::string FormatName(Format f) {
  switch (f) {
    case Format::Table: return "table";
    case Format::Ndjson: return "ndjson";
    case Format::Json:
    case Format::Other: break;
  }
  return "json";
}

}  // namespace output
