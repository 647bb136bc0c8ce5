/*
 * Turns one list of flag definitions into two things: flags registered with the parser and
 * parameters for the schema. AddFlags and Parameters walk the same list independently, each
 * skipping the entries marked for the other side, so they can be called in either order.
 * WithPagingDefs extends such a list before it is handed to them.
 */
#include "cmd/flag_def.h"

namespace cmd {
namespace {

const char* TypeOf(FlagKind kind) {
  switch (kind) {
    case FlagKind::Bool: return "boolean";
    case FlagKind::Int: return "integer";
    case FlagKind::StringArray: return "array";
    case FlagKind::String: break;
  }
  // String leaves the switch and ends here, so text is also the answer for a value outside the
  // enumerators.
  return "string";
}

}  // namespace

void AddFlags(cli::FlagSet& f, const std::vector<FlagDef>& defs) {
  for (const FlagDef& d : defs) {
    if (d.shown == Shown::ParameterOnly) continue;
    cli::Flag* flag = nullptr;
    // Each FlagKind needs a case here: without one `flag` stays null and is dereferenced right
    // after the switch.
    switch (d.kind) {
      case FlagKind::String: flag = &f.String(d.name, d.shorthand, d.text_default, d.help); break;
      case FlagKind::Bool: flag = &f.Bool(d.name, d.shorthand, d.bool_default, d.help); break;
      case FlagKind::Int: flag = &f.Int(d.name, d.shorthand, d.int_default, d.help); break;
      case FlagKind::StringArray: flag = &f.StringArray(d.name, d.shorthand, d.list_default, d.help); break;
    }
    flag->hidden = d.hidden;
  }
}

std::vector<schema::Parameter> Parameters(const std::vector<FlagDef>& defs) {
  std::vector<schema::Parameter> ps;
  for (const FlagDef& d : defs) {
    if (d.shown == Shown::FlagOnly) continue;
    // An empty name or type falls back to the flag's, but the description falls back to the help
    // only when it was not given at all; an explicitly empty description stays empty.
    ps.push_back({.name = d.param_name.empty() ? d.name : d.param_name,
                  .type = d.type.empty() ? TypeOf(d.kind) : d.type,
                  .required = d.required,
                  .description = d.description.value_or(d.help),
                  .enum_values = d.enum_values,
                  .default_value = d.schema_default,
                  .example = d.example});
  }
  return ps;
}

std::vector<FlagDef> WithPagingDefs(std::vector<FlagDef> defs, std::string page_description,
                                    std::string size_description, std::string size_help) {
  // The parser's default and the schema's default are separate fields, so 1 is written twice here,
  // and 20 twice below; a change to one needs the other, and the wording that mentions it.
  defs.push_back({.name = "page",
                  .kind = FlagKind::Int,
                  .help = "Page number",
                  .int_default = 1,
                  .description = std::move(page_description),
                  .schema_default = jsonv::Value(1)});
  defs.push_back({.name = "page-size",
                  .kind = FlagKind::Int,
                  .help = std::move(size_help),
                  .int_default = 20,
                  .description = std::move(size_description),
                  .schema_default = jsonv::Value(20)});
  return defs;
}

}  // namespace cmd
