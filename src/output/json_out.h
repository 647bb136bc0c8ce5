#pragma once
// What the JSON document and the NDJSON lines share: the writer's options,
// the check for values JSON cannot hold, and the stream the writer's chunks
// go to. Internal to output.
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "jsonv/json.h"
#include "output/emit.h"

namespace output::json_out {

inline constexpr const char* kWriteFailed = "write failed";

// A number beyond the largest double that came in an answer goes out as the
// text it came as: the table shows it so, and the envelope must not be lost
// for it.
inline constexpr jsonv::WriteOptions kCompact{.beyond_double_as_received = true};
inline constexpr jsonv::WriteOptions kIndented{.indent = true, .beyond_double_as_received = true};

inline std::optional<std::string> Unwritable(const jsonv::Value& v) {
  return UnsupportedJSONValue(v, BeyondDouble::AsReceived);
}

inline codes::Error Plain(std::string text) { return codes::Error::Plain(std::move(text)); }

// Writes `text` and flushes; false when the stream refused it.
inline bool WriteAll(std::ostream& w, std::string_view text) {
  w.write(text.data(), static_cast<std::streamsize>(text.size()));
  w.flush();
  return static_cast<bool>(w);
}

// The JSON writer's chunks going out to `w` as they fill, each checked as
// it goes: a long text never stands whole in memory, escaped or not.
inline jsonv::ChunkWriter To(std::ostream& w) {
  return jsonv::ChunkWriter([&w](std::string_view chunk) { return WriteAll(w, chunk); });
}

inline jsonv::Value ErrorJSON(const std::optional<ErrorInfo>& e) { return e ? e->ToJSON() : jsonv::Value(); }

}  // namespace output::json_out
