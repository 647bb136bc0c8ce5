// Declarations of workflow info, plan, check_parameter, rm and edit.
#include "cmd/wdl_specs.h"

namespace cmd {
namespace {

using schema::Parameter;

// ---------------------------------------------------------------- info

constexpr const char* kInfoName = "Query details of the workflow with the given name";
// Used for both the flag help and the schema description, so the two give the same words for -v.
constexpr const char* kInfoVersion = "Query details of the given workflow version, defaults to latest";
constexpr const char* kInfoPublic = "Query details of workflows in the public library";

// Registers the same three names that InfoSpec describes. Only the help texts are shared, so a
// renamed flag or a changed default has to be carried over to the spec by hand. The arguments run:
// long name, shorthand, default, help.
void InfoFlags(cli::FlagSet& f) {
  f.String("name", "n", "", kInfoName);
  f.String("version", "v", "", kInfoVersion);
  // The false here and the default_value in InfoSpec have to agree, or the schema would announce a
  // default the flag does not have.
  f.Bool("public", "p", false, kInfoPublic);
}

schema::Spec InfoSpec() {
  // Designated initialisers must keep the order in which schema::Spec declares its fields, and
  // fields left out, such as the examples here, keep their defaults. The output map names only the
  // outermost keys: "inputs" is declared as an array without saying what its elements look like.
  return {.command = "workflow info",
          .description = "Query WDL workflow details",
          .parameters = {{.name = "name", .type = "string", .required = true, .description = kInfoName},
                         {.name = "version", .type = "string", .description = kInfoVersion},
                         {.name = "public", .type = "boolean", .description = kInfoPublic, .default_value = false}},
          .output_schema = schema::TypeMap({{"name", "string"},
                                            {"version", "string"},
                                            {"creator", "string"},
                                            {"inputs", "array"},
                                            {"outputs", "array"},
                                            {"pricing", "object"},
                                            {"source_content", "string"}})};
}

// ---------------------------------------------------------------- plan

void PlanFlags(cli::FlagSet& f) {
  // The order of the -n flags matters, as it is the order of the steps: `-n PLOM-YQ-V8 -n
  // NextStep` plans PLOM-YQ-V8 first.
  f.StringArray("name", "n", {}, "WDL name (repeatable, in execution order)");
  // Registered as one plain string, so `PLOM-YQ-V8,NextStep` is still a single value with its
  // comma when the command reads it. The shorthand is empty because -n already belongs to the
  // repeatable flag.
  f.String("names", "", "", "Comma-separated list of WDL names");
  // One version serves the whole plan and cannot be paired with a name: `-v 1.1.3` with two names
  // asks for 1.1.3 of both.
  f.String("version", "v", "", "Query a specific version (applied to each step)");
}

// No parameter is marked required, because the names can come from -n, from --names or as
// positional arguments, and none of these has to be present by itself.
schema::Spec PlanSpec() {
  return {.command = "workflow plan",
          .description = "Plan multi-step WDL execution",
          .parameters = {{.name = "name", .type = "array", .description = "List of WDL names (-n repeatable)"},
                         {.name = "names", .type = "string", .description = "Comma-separated WDL names"},
                         {.name = "version", .type = "string", .description = "Specified version (applied to each step)"}},
          .output_schema = schema::TypeMap({{"wdl_plan", "array"}})};
}

// ---------------------------------------------------------------- check_parameter

void CheckParameterFlags(cli::FlagSet& f) {
  // The help texts are written out here and worded separately in CheckParameterSpec, not shared as
  // constants, so a change of meaning has to be made in both.
  f.String("name", "n", "", "WDL name");
  f.String("version", "v", "", "Query a specific version, defaults to latest");
}

// The name is required, in contrast to PlanSpec, since this command takes one WDL and has no
// positional form. The Chinese column names occur inside the wdl_parameter rows; the keys declared
// here are only the outer ones.
schema::Spec CheckParameterSpec() {
  return {.command = "workflow check_parameter",
          .description = "View WDL parameter specifications (AI-friendly Chinese column names)",
          .parameters = {{.name = "name", .type = "string", .required = true, .description = "WDL name"},
                         {.name = "version", .type = "string", .description = "Specified version, defaults to latest"}},
          .output_schema = schema::TypeMap({{"wdl_name", "string"}, {"wdl_parameter", "array"}, {"message", "string"}})};
}

// ---------------------------------------------------------------- rm

constexpr const char* kRmID = "Workflow ID(s), comma-separated for batch delete";
constexpr const char* kRmName = "Workflow name(s), comma-separated for batch delete";
// There is one version for all targets: with `-i id1,id2 -n name1 -w 1.0.0` the same 1.0.0 goes
// with each of the three.
constexpr const char* kRmVersion = "Workflow version to delete (required)";
constexpr const char* kRmYes = "Skip interactive confirmation";

void RmFlags(cli::FlagSet& f) {
  // Ids and names are plain strings whose commas are left in, so `-i id1,id2` arrives as the one
  // value "id1,id2". Both flags may be given in the same call.
  f.String("id", "i", "", kRmID);
  f.String("name", "n", "", kRmName);
  // The shorthand is -w, not the -v that the look-up commands above use for a version. In JSON
  // input the key is spelled workflow_version, with an underscore, as the examples in RmSpec show.
  f.String("workflow-version", "w", "", kRmVersion);
  // Defaults to false so that skipping the confirmation has to be asked for, with --yes or with
  // "yes":true in the JSON input.
  f.Bool("yes", "y", false, kRmYes);
}

// {"action": ..., "items": [{item fields}], "summary": {"success": "int", "failed": "int"}}
jsonv::Value BatchOutputSchema(std::initializer_list<std::pair<const char*, const char*>> top,
                               std::initializer_list<std::pair<const char*, const char*>> item) {
  // The caller's own keys go in first and the two common ones are set afterwards, so `top` should
  // not bring an "items" or "summary" of its own.
  jsonv::Value out = schema::TypeMap(top);
  // An array with exactly one element: that element shows the shape which every item of the real
  // list has.
  out.as_object().set("items", jsonv::Array{schema::TypeMap(item)});
  out.as_object().set("summary", schema::TypeMap({{"success", "int"}, {"failed", "int"}}));
  return out;
}

// Neither id nor name is marked required, because either one alone can name the targets; only the
// version is needed in all cases. The examples that contain quotes are raw string literals, so
// their backslashes reach the reader as typed, which the Windows form depends on.
schema::Spec RmSpec() {
  return {.command = "workflow rm",
          .description = "Delete workflow",
          .parameters = {{.name = "id", .type = "string", .description = kRmID},
                         {.name = "name", .type = "string", .description = kRmName},
                         {.name = "workflow-version", .type = "string", .required = true, .description = kRmVersion},
                         {.name = "yes", .type = "boolean", .description = kRmYes, .default_value = false}},
          .output_schema = BatchOutputSchema({{"action", "string"}},
                                             {{"id", "string"}, {"status", "string"}, {"message", "string"}}),
          .examples = {
              {"Delete by ID", "vorn workflow rm -i 6a58745c50902677e2e68c27 -w 1.0.0 --yes"},
              {"JSON input (Linux/macOS Bash, zsh)",
               R"(vorn workflow rm --json '{"id":"67875fd86fbde8ad7c741bf8","workflow_version":"1.0.2","yes":true}')"},
              {"JSON input (Windows CMD/PowerShell)",
               R"(vorn workflow rm --json "{\"id\":\"67875fd86fbde8ad7c741bf8\",\"workflow_version\":\"1.0.2\",\"yes\":true}")"},
              {"JSON file input (cross-shell)", "vorn workflow rm --json @workflow_rm.json"},
          }};
}

// ---------------------------------------------------------------- edit

struct EditFlag {
  // A row feeds both EditFlags and EditSpec, so adding one yields the flag and its schema entry
  // together. The pointers refer to string literals, which live as long as the program.
  const char* name;
  // Empty when the flag has only its long form.
  const char* shorthand;
  const char* help;
  // The word "array" also makes EditFlags register a repeatable flag. Any other word ends up as a
  // text flag, so a "boolean" row would need a new branch there.
  const char* type;  // schema type word
  // Reaches the schema only; EditFlags does not read it, so the flag itself is registered like an
  // optional one.
  bool required;
  // Adds the list of allowed values to the schema entry. The flag stays free text, so registering
  // it does not restrict what can be typed.
  bool yes_no;
};

// The columns are positional and follow the fields of EditFlag; swapping the last two would
// compile, as both are bool. Only current-version is required and only omics is a list. The row
// order is also the order of the schema parameters. Flag names use hyphens while the JSON examples
// use underscores: --new-name corresponds to new_name.
constexpr EditFlag kEditFlags[] = {
    {"current-version", "", "Current workflow version to edit (required)", "string", true, false},
    {"new-name", "", "New workflow name; defaults to current name when omitted", "string", false, false},
    {"new-version", "", "New version; defaults to --current-version when omitted", "string", false, false},
    {"avatar-source", "", "Tool icon, can be empty string", "string", false, false},
    {"omics", "", "Omics type, repeatable (or comma-separated)", "array", false, false},
    {"workflow-tag", "", "Workflow tag, can be empty", "string", false, false},
    {"is-public-wdl", "", "Public WDL (yes/no)", "string", false, true},
    {"official-workflow", "", "Official workflow flag (yes/no)", "string", false, true},
    {"official-tag", "", "Official tag, e.g. PLOM-YQ-V8", "string", false, false},
    {"is-subscribe", "", "Subscription flag (yes/no)", "string", false, true},
    {"charge-example", "", "Charge example, can be empty", "string", false, false},
    {"description", "d", "Workflow description", "string", false, false},
    {"instructions", "i", "Operation guide, can be empty", "string", false, false},
    {"input-module", "", "Input module JSON object (e.g. {})", "string", false, false},
    {"example-report", "", "Demo report, can be empty", "string", false, false},
};

void EditFlags(cli::FlagSet& f) {
  for (const EditFlag& e : kEditFlags) {
    // The string_view makes this a comparison of text; comparing the bare pointer with the literal
    // would compare addresses.
    if (std::string_view(e.type) == "array") {
      f.StringArray(e.name, e.shorthand, {}, e.help);
    } else {
      // The default equals an empty value typed by the user. For fields that may be emptied, such
      // as avatar-source, the value alone therefore cannot tell "leave as it is" from "clear it";
      // that takes knowing whether the flag was given.
      f.String(e.name, e.shorthand, "", e.help);
    }
  }
}

schema::Spec EditSpec() {
  // The id is listed apart from the table because it is a positional argument without a flag. It
  // comes first, and the 15 table rows follow, which makes 16 parameters.
  std::vector<Parameter> ps = {
      {.name = "id",
       .type = "string",
       .required = true,
       .description = "Workflow ID or name (positional argument); not an editable field. A name is resolved to ID first."}};
  for (const EditFlag& e : kEditFlags) {
    Parameter p{.name = e.name, .type = e.type, .required = e.required, .description = e.help};
    // The type remains "string", since the accepted values are the words yes and no and not JSON
    // booleans. This has to happen before `p` is moved into the list.
    if (e.yes_no) p.enum_values = {"yes", "no"};
    ps.push_back(std::move(p));
  }
  return {
      .command = "workflow edit",
      .description = "Edit workflow metadata (name, version, description, omics, tags, etc.) via command line",
      .parameters = std::move(ps),
      .output_schema = schema::TypeMap(
          {{"id", "string"}, {"name", "string"}, {"version", "string"}, {"status", "string"}, {"message", "string"}}),
      .examples = {
          {"Rename and bump version",
           "vorn workflow edit 6a58745c50902677e2e68c27 --current-version 1.1.2 --new-name PLOM-YQ-V8-custom "
           "--new-version 1.1.5"},
          {"Edit metadata only",
           "vorn workflow edit 6a58745c50902677e2e68c27 --current-version 1.1.5 --official-tag PLOM-YQ-V8"},
          {"JSON input (Linux/macOS Bash, zsh)",
           R"(vorn workflow edit 6a58745c50902677e2e68c27 --json '{"current_version":"1.1.5","new_name":"PLOM-YQ-V8-custom","new_version":"1.1.6"}')"},
          {"JSON input (Windows CMD/PowerShell)",
           R"(vorn workflow edit 6a58745c50902677e2e68c27 --json "{\"current_version\":\"1.1.5\",\"new_name\":\"PLOM-YQ-V8-custom\",\"new_version\":\"1.1.6\"}")"},
          {"JSON file input (cross-shell)", "vorn workflow edit 6a58745c50902677e2e68c27 --json @workflow_edit.json"},
      }};
}

}  // namespace

// Flags and schema are handed over as functions, not as results, so registering and building
// happen when the receiver calls them. NoArgs means the name has to come through -n or the JSON
// input: `info Hellodemo` is not accepted.
CommandDef WorkflowInfoDeclaration() {
  return {.use = "info",
          .aliases = {"detail"},
          .short_help = "Query WDL workflow details",
          .long_help = "Query WDL workflow details.\n"
                       "-n names the workflow (required), -v the version (latest when omitted),\n"
                       "-p queries the public library.\n\n"
                       "Examples:\n"
                       "  vorn workflow info -n Hellodemo\n"
                       "  vorn workflow info -n Hellodemo -v 1.1.3\n"
                       "  vorn workflow info -n Hellodemo -p --output json",
          .args = cli::NoArgs(),
          .flags = InfoFlags,
          .schema = InfoSpec};
}

// ArbitraryArgs also lets a call with no names through, so an empty list has to be dealt with
// after argument checking. The three examples are three spellings of the same two-step plan.
CommandDef WorkflowPlanDeclaration() {
  return {.use = "plan [wdl_name...]",
          .short_help = "Plan multi-step WDL execution",
          .long_help = "Build a multi-step execution plan from a list of WDL names; the detail look-up\n"
                       "checks that each workflow exists.\n\n"
                       "Examples:\n"
                       "  vorn workflow plan -n PLOM-YQ-V8 -n NextStep\n"
                       "  vorn workflow plan PLOM-YQ-V8 NextStep\n"
                       "  vorn workflow plan --names PLOM-YQ-V8,NextStep\n\n"
                       "When output as JSON, the wdl_plan field aligns with Ostrel's vorn_wdl_plan for agent use.",
          .args = cli::ArbitraryArgs(),
          .flags = PlanFlags,
          .schema = PlanSpec};
}

// The alias makes the hyphenated spelling work too, while the schema keeps the underscore form as
// the command's name. The help text uses ordinary literals, so quotes and backslashes are escaped
// once more than in a raw one: `\\\"` here is shown as `\"`.
CommandDef WorkflowCheckParameterDeclaration() {
  return {.use = "check_parameter",
          .aliases = {"check-parameter"},
          .short_help = "View WDL parameter specifications",
          .long_help =
              "Show the input parameter table of one WDL (required or optional, type, default value,\n"
              "description).\n\n"
              "Examples:\n"
              "  vorn workflow check_parameter -n PLOM-YQ-V8\n"
              "  # Bash/zsh: single quotes outside\n"
              "  vorn workflow check_parameter --json '{\"name\":\"PLOM-YQ-V8\"}'\n"
              "  # Windows PowerShell 5: double quotes outside, inner quotes escaped\n"
              "  vorn workflow check_parameter --json \"{\\\"name\\\":\\\"PLOM-YQ-V8\\\"}\"\n"
              "  vorn workflow check_parameter --json @params.json\n\n"
              "When output as JSON, the wdl_parameter field uses Chinese column names, aligned with\n"
              "Ostrel's vorn_wdl_check_parameter.",
          .args = cli::NoArgs(),
          .flags = CheckParameterFlags,
          .schema = CheckParameterSpec};
}

// Positional words are not accepted, so a target has to be marked as an id with -i or as a name
// with -n, or come from the JSON input.
CommandDef WorkflowRmDeclaration() {
  return {.use = "rm [OPTIONS]",
          .short_help = "Delete workflow",
          .long_help =
              "Delete workflow.\n\n"
              "Examples:\n"
              "  vorn workflow rm -i 6a58745c50902677e2e68c27 -w 1.0.0\n"
              "  vorn workflow rm -n my-pipeline -w 1.2.0 --yes\n"
              "  vorn workflow rm -i id1,id2 -n name1 -w 1.0.0 --yes --output ndjson\n"
              "  # Bash/zsh: single quotes outside\n"
              "  vorn workflow rm --json '{\"id\":\"6a58745c50902677e2e68c27\",\"workflow_version\":\"1.0.0\","
              "\"yes\":true}'\n"
              "  # Windows CMD/PowerShell: double quotes outside, inner quotes escaped\n"
              "  vorn workflow rm --json \"{\\\"id\\\":\\\"6a58745c50902677e2e68c27\\\","
              "\\\"workflow_version\\\":\\\"1.0.0\\\",\\\"yes\\\":true}\"\n"
              "  vorn workflow rm --json @workflow_rm.json",
          .args = cli::NoArgs(),
          .flags = RmFlags,
          .schema = RmSpec};
}

// At most one positional argument, the ID or name. A call without it passes this check although
// EditSpec marks the id as required, so its absence must be noticed later.
CommandDef WorkflowEditDeclaration() {
  return {.use = "edit [ID | NAME] [OPTIONS]",
          .short_help = "Edit workflow",
          .long_help =
              "Edit workflow metadata.\n\n"
              "Examples:\n"
              "  # Rename with a version bump\n"
              "  vorn workflow edit 6a58745c50902677e2e68c27 --current-version 1.1.2 --new-name PLOM-YQ-V8-custom "
              "--new-version 1.1.5\n"
              "  # Set the official tag only\n"
              "  vorn workflow edit 6a58745c50902677e2e68c27 --current-version 1.1.5 --official-tag PLOM-YQ-V8\n"
              "  # Edit by name\n"
              "  vorn workflow edit my-pipeline --current-version 1.0.0 --description \"New description\"\n"
              "  # Bash/zsh: single quotes outside\n"
              "  vorn workflow edit 6a58745c50902677e2e68c27 --json '{\"current_version\":\"1.1.5\","
              "\"new_name\":\"PLOM-YQ-V8-custom\",\"new_version\":\"1.1.6\"}'\n"
              "  # Windows CMD/PowerShell: double quotes outside, inner quotes escaped\n"
              "  vorn workflow edit 6a58745c50902677e2e68c27 --json \"{\\\"current_version\\\":\\\"1.1.5\\\","
              "\\\"new_name\\\":\\\"PLOM-YQ-V8-custom\\\",\\\"new_version\\\":\\\"1.1.6\\\"}\"\n"
              "  # A file works in every shell (recommended on Windows)\n"
              "  vorn workflow edit 6a58745c50902677e2e68c27 --json @workflow_edit.json",
          .args = cli::MaximumNArgs(1),
          .flags = EditFlags,
          .schema = EditSpec};
}

}  // namespace cmd
