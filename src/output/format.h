#pragma once
// The output format of a run, read once from its text: "table", "json" and
// "ndjson" exactly (case-sensitive); any other text is Other, which the
// emitter prints as JSON.
#include <string>
#include <string_view>

namespace output {

enum class Format { Table, Json, Ndjson, Other };

Format ParseFormat(std::string_view text);
// The name of the format as the emitter writes it; Other goes as "json".
std::string FormatName(Format f);

}  // namespace output
