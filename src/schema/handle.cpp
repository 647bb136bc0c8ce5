/*
 * Decides how a command answers --schema and --describe and produces the text.
 * HandleSchemaOrDescribe looks the key up and returns the text with an outcome, leaving the
 * printing and the exit code to its caller. The Render functions write the same documents straight
 * to a stream and report write errors.
 */
#include "schema/handle.h"

#include <ostream>

#include "jsonv/json.h"

namespace schema {
namespace {

// The stream is tested after the text and again after the line break, which is how the two
// failures get different messages.
tl::expected<void, std::string> Render(std::ostream& w, const jsonv::Value& doc, std::string_view what) {
  std::string text = jsonv::Write(doc, {.indent = true});
  w.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!w) return tl::make_unexpected("write " + std::string(what) + ": I/O error");
  w.put('\n');
  if (!w) return tl::make_unexpected(std::string("I/O error"));
  return {};
}

}  // namespace

std::string SchemaText(const jsonv::Value& schema_doc) { return jsonv::Write(schema_doc, {.indent = true}) + "\n"; }

std::string DescribeText(const Spec& described) {
  return jsonv::Write(DescribeValue(described), {.indent = true}) + "\n";
}

tl::expected<void, std::string> RenderSchema(std::ostream& w, const jsonv::Value& schema_doc) {
  return Render(w, schema_doc, "schema");
}

tl::expected<void, std::string> RenderDescribe(std::ostream& w, const Spec& described) {
  return Render(w, DescribeValue(described), "describe");
}

Answer HandleSchemaOrDescribe(bool schema_flag, bool describe_flag, std::string_view command_name) {
  Answer a;
  // With both flags set, an unregistered key ends here with the schema message; the describe
  // branch is not tried.
  if (schema_flag) {
    std::optional<jsonv::Value> doc = Schema(command_name);
    if (!doc) {
      a.outcome = Outcome::Unregistered;
      a.err = "no schema registered for command: " + std::string(command_name) + "\n";
      return a;
    }
    a.outcome = Outcome::Answered;
    a.out = SchemaText(*doc);
    return a;
  }
  if (describe_flag) {
    std::optional<Spec> s = Describe(command_name);
    if (!s) {
      a.outcome = Outcome::Unregistered;
      a.err = "no description registered for command: " + std::string(command_name) + "\n";
      return a;
    }
    a.outcome = Outcome::Answered;
    a.out = DescribeText(*s);
    return a;
  }
  return a;
}

std::string CommandPathKey(std::string_view full_path) {
  constexpr std::string_view kRoot = "vorn";
  if (full_path == kRoot) return "";
  // The blank must follow the root name directly, so "vornx ls" stays whole while "vorn history
  // ls" loses its first five characters. The size test comes first to keep the index in range.
  if (full_path.size() > kRoot.size() && full_path.starts_with(kRoot) && full_path[kRoot.size()] == ' ') {
    return std::string(full_path.substr(kRoot.size() + 1));
  }
  return std::string(full_path);
}

}  // namespace schema
