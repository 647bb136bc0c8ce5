/*
 * Builds one parameter map for a command from JSON text and flag values. The text is fetched from
 * the flag, standard input, a file or the environment, then decoded, overlaid with the flags that
 * are set, and completed with snake_case copies of hyphenated keys. The outside sources are passed
 * in as functions, so the merge runs the same with substitutes; the overloads without sources use
 * those of the process. Failures travel back as plain text, each step adding its own prefix.
 */
#include "params/json_input.h"

#include <unistd.h>

#include <cstdlib>

#include "jsonv/json.h"
#include "params/text.h"
#include "platform/error_text.h"
#include "platform/local_files.h"
#include "text/untrusted.h"

namespace params {
namespace {

std::string SysText(int err) { return platform::SysErrorText(err); }

// At most 16 MiB of standard input: an endless stream ends in an error
// instead of filling the memory.
tl::expected<std::string, std::string> ReadProcessStdin() {
  auto data = platform::ReadStream(STDIN_FILENO);
  if (!data) {
    // Size overflow gets its own message, which names the limit; other failures are described
    // through Text with the system's wording.
    if (data.error().kind == platform::InputError::Kind::TooLarge)
      return tl::make_unexpected("standard input is larger than " + platform::SizeText(data.error().limit));
    return tl::make_unexpected(data.error().Text("/dev/stdin", SysText));
  }
  return *data;
}

// A regular file of at most 16 MiB: a FIFO or a device is refused before
// anything is read from it.
tl::expected<std::string, std::string> ReadFile(const std::string& path) {
  auto data = platform::ReadRegularFile(path);
  if (!data) return tl::make_unexpected(data.error().Text(path, SysText));
  return *data;
}

// Names a decoded value's kind for the error message in MergeJSONInput. Objects and null are
// accepted there before this is called, so the default branch is only a fallback.
const char* KindWord(const jsonv::Value& v) {
  switch (v.kind()) {
    case jsonv::Kind::Bool: return "a boolean";
    case jsonv::Kind::Int:
    case jsonv::Kind::Double: return "a number";
    case jsonv::Kind::String: return "a string";
    case jsonv::Kind::Array: return "an array";
    default: return "a value";
  }
}

// A flag value that does not replace the JSON input.
bool Unset(const jsonv::Value& v) {
  // The default branch keeps false, and also a floating 0.0, as set values: a flag given as false
  // replaces true from the JSON, while an integer 0 leaves the JSON member alone.
  switch (v.kind()) {
    case jsonv::Kind::Null: return true;
    case jsonv::Kind::String: return v.as_string().empty();
    case jsonv::Kind::Array: return v.as_array().empty();
    case jsonv::Kind::Int: return v.as_int() == 0;
    default: return false;
  }
}

}  // namespace

InputSources ProcessSources() {
  InputSources s;
  s.read_stdin = ReadProcessStdin;
  s.json_env = []() -> std::optional<std::string> {
    const char* v = std::getenv(kJSONParamEnv);
    // getenv returns null for an unset variable, and building a std::string from null is
    // undefined, hence the early return.
    if (v == nullptr) return std::nullopt;
    return std::string(v);
  };
  return s;
}

tl::expected<std::string, std::string> ResolveJSONSource(std::string_view json_flag, const InputSources& src) {
  if (json_flag.empty()) {
    // Calling an empty std::function would throw, so a source left out of InputSources reads as
    // empty text.
    if (!src.json_env) return std::string();
    return src.json_env().value_or(std::string());
  }
  if (json_flag == "-") {
    if (!src.read_stdin) return std::string();
    auto data = src.read_stdin();
    if (!data) return tl::make_unexpected("read stdin: " + data.error());
    return std::string(TrimSpace(*data));
  }
  // The path is everything after the first character: "@in.json" reads in.json. front() is valid
  // here because the empty flag returned above.
  if (json_flag.front() == '@') {
    std::string path(json_flag.substr(1));
    auto data = ReadFile(path);
    if (!data) return tl::make_unexpected("read file " + path + ": " + data.error());
    return std::string(TrimSpace(*data));
  }
  return std::string(json_flag);
}

tl::expected<std::string, std::string> ResolveJSONSource(std::string_view json_flag) {
  return ResolveJSONSource(json_flag, ProcessSources());
}

const std::array<std::pair<std::string_view, std::string_view>, 14>& JSONKeyAliases() {
  static const std::array<std::pair<std::string_view, std::string_view>, 14> kAliases = {{
      {"page-size", "page_size"},
      {"workflow-version", "workflow_version"},
      {"current-version", "current_version"},
      {"new-name", "new_name"},
      {"new-version", "new_version"},
      {"avatar-source", "avatar_source"},
      {"workflow-tag", "workflow_tag"},
      {"is-public-wdl", "is_public_wdl"},
      {"official-workflow", "official_workflow"},
      {"official-tag", "official_tag"},
      {"is-subscribe", "is_subscribe"},
      {"charge-example", "charge_example"},
      {"input-module", "input_module"},
      {"example-report", "example_report"},
  }};
  return kAliases;
}

void NormalizeJSONKeyAliases(jsonv::Object& m) {
  for (const auto& [hyphenated, snake] : JSONKeyAliases()) {
    // An existing snake_case member wins even when it holds null, since only its presence is
    // tested.
    if (m.contains(snake)) continue;
    if (const jsonv::Value* v = m.find(hyphenated)) {
      // v points into m, and set is about to add a member to that same map, so the value is copied
      // out first.
      jsonv::Value copy = *v;
      m.set(std::string(snake), std::move(copy));
    }
  }
}

jsonv::Value TextList(const std::vector<std::string>& items) {
  jsonv::Array a;
  a.reserve(items.size());
  for (const auto& s : items) a.emplace_back(s);
  return jsonv::Value(std::move(a));
}

tl::expected<jsonv::Object, std::string> MergeJSONInput(std::string_view json_flag, const FlagValues& flag_values,
                                                        const InputSources& src) {
  jsonv::Object merged = jsonv::Object::Map();
  auto text = ResolveJSONSource(json_flag, src);
  if (!text) return tl::make_unexpected(text.error());
  // Input from a file or standard input holding only white space is empty after trimming, so it
  // counts as no JSON rather than a parse error.
  if (!text->empty()) {
    auto decoded = jsonv::Parse(*text, {.refuse_beyond_double = true});
    if (!decoded) return tl::make_unexpected("invalid JSON input: " + text::CapQuoted(decoded.error()));
    if (decoded->is_object()) {
      merged = std::move(decoded->as_object());
      merged.set_record(false);
    } else if (!decoded->is_null()) {
      // For the input [1,2] the message ends in "expected a JSON object, got an array".
      return tl::make_unexpected(std::string("invalid JSON input: expected a JSON object, got ") +
                                 KindWord(*decoded));
    }
  }
  // With "page-size": 10 in the JSON and a page_size flag of 50, the flag adds page_size here; the
  // alias step then finds that key taken, and the result is 50.
  for (const auto& [key, value] : flag_values.members()) {
    if (Unset(value)) continue;
    merged.set(key, value);
  }
  NormalizeJSONKeyAliases(merged);
  return merged;
}

tl::expected<jsonv::Object, std::string> MergeJSONInput(std::string_view json_flag, const FlagValues& flag_values) {
  return MergeJSONInput(json_flag, flag_values, ProcessSources());
}

}  // namespace params
