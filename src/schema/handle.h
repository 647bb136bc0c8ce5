#pragma once
// Answering --schema and --describe, the first step of every command body.
#include <iosfwd>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "schema/schema.h"

namespace schema {

// The exit code of a request for a command without a registered entry.
inline constexpr int kUnregisteredExitCode = 2;

// The printed documents: indented JSON (two blanks per level) and "\n".
std::string SchemaText(const jsonv::Value& schema_doc);
std::string DescribeText(const Spec& described);

// The same written to a stream. Errors: "write schema: ..." or
// "write describe: ..." when the document cannot be written; a failure of
// the final line break alone is returned without the prefix.
tl::expected<void, std::string> RenderSchema(std::ostream& w, const jsonv::Value& schema_doc);
tl::expected<void, std::string> RenderDescribe(std::ostream& w, const Spec& described);

enum class Outcome {
  NotAsked,      // neither flag: the body goes on with its work
  Answered,      // `out` goes to standard output; the body returns success at once
  Unregistered,  // `err` goes to standard error; the process ends with kUnregisteredExitCode
};

struct Answer {
  Outcome outcome = Outcome::NotAsked;
  std::string out;
  std::string err;
  bool handled() const { return outcome != Outcome::NotAsked; }
};

// --schema wins over --describe. The texts for a key without an entry are
// "no schema registered for command: <key>\n" and
// "no description registered for command: <key>\n".
Answer HandleSchemaOrDescribe(bool schema_flag, bool describe_flag, std::string_view command_name);

// The registry key form of a parser's full command path: "vorn history ls"
// gives "history ls", "vorn" alone gives "", other texts are unchanged.
std::string CommandPathKey(std::string_view full_path);

}  // namespace schema
