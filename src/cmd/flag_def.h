#pragma once
// One list per command declares its flags once: each entry registers the
// parser's flag and gives the schema entry its parameter, in the list's
// order. Where the schema words a parameter otherwise than the flag's help
// (another description, type, example or allowed values), the entry carries
// the schema's words beside the help. A flag the schema leaves out, or a
// parameter that is no flag of the command (a positional argument, a key
// only --json carries), is marked with `shown`.
//
//   std::vector<FlagDef> Defs() {
//     return WithPagingDefs({{.name = "user", .shorthand = "u", .help = "Filter by creator"},
//                            {.name = "all", .shorthand = "a", .kind = FlagKind::Bool, .help = "Query all",
//                             .schema_default = jsonv::Value(false)}});
//   }
//   void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }
//   ... .parameters = Parameters(Defs()) ...
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "jsonv/value.h"
#include "schema/schema.h"

namespace cmd {

enum class FlagKind { String, Bool, Int, StringArray };

// Where an entry shows: as a flag and a schema parameter, as a flag only
// (a flag the schema does not list), or as a parameter only (a positional
// argument or an input that only --json carries).
enum class Shown { Both, FlagOnly, ParameterOnly };

struct FlagDef {
  std::string name{};
  std::string shorthand{};
  FlagKind kind = FlagKind::String;
  std::string help{};  // the flag's usage line
  // The flag's default value, of its kind.
  std::string text_default{};
  int64_t int_default = 0;
  bool bool_default = false;
  std::vector<std::string> list_default{};
  bool hidden = false;  // registered, left out of help and completion
  Shown shown = Shown::Both;
  std::string param_name{};
  // The schema's parameter: its name (the flag's when empty), its type ("string", "boolean", "integer" or
  // "array" from the kind when empty), whether it is required, its
  // description (the help when not given), allowed values, default (none
  // when null) and example.
  std::string type{};
  bool required = false;
  std::optional<std::string> description{};
  std::vector<std::string> enum_values{};
  jsonv::Value schema_default{};
  std::string example{};
};

// Registers the flags of the list (entries shown as parameters only are skipped).
void AddFlags(cli::FlagSet& f, const std::vector<FlagDef>& defs);
// The schema parameters of the list (flags only are skipped), in its order.
std::vector<schema::Parameter> Parameters(const std::vector<FlagDef>& defs);

// `defs` followed by the paging pair: --page (default 1) and --page-size
// (default 20), with their help and their schema descriptions.
std::vector<FlagDef> WithPagingDefs(std::vector<FlagDef> defs, std::string page_description = "Page number",
                                    std::string size_description = "Page size (default 20, max 200)",
                                    std::string size_help = "Page size (max 200)");

}  // namespace cmd
