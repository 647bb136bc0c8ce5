// Declarations of workflow info, plan, check_parameter, rm and edit.
#include "cmd/workflow/specs.h"

namespace cmd {
namespace {

// ---------------------------------------------------------------- info

std::vector<FlagDef> InfoDefs() {
  // The single table of options for workflow info: InfoFlags registers it on the command line and
  // InfoSpec turns it into schema parameters, so an edit here reaches both. Only name is required.
  // The default of public is a JSON boolean to match its Bool kind.
  return {
      {.name = "name", .shorthand = "n", .help = "Query details of the workflow with the given name", .required = true},
      {.name = "version", .shorthand = "v", .help = "Query details of the given workflow version, defaults to latest"},
      {.name = "public",
       .shorthand = "p",
       .kind = FlagKind::Bool,
       .help = "Query details of workflows in the public library",
       .schema_default = jsonv::Value(false)}};
}

// InfoDefs returns a fresh list on each call, and InfoSpec makes a call of its own. The two agree
// only as long as the list does not depend on anything that changes between calls.
void InfoFlags(cli::FlagSet& f) { AddFlags(f, InfoDefs()); }

// The output schema is written by hand, so a field added to or dropped from the command's result
// has to be changed here as well. inputs, outputs and pricing are declared by type alone, without
// their inner fields.
schema::Spec InfoSpec() {
  return {.command = "workflow info",
          .description = "Query WDL workflow details",
          .parameters = Parameters(InfoDefs()),
          .output_schema = schema::TypeMap({{"name", "string"},
                                            {"version", "string"},
                                            {"creator", "string"},
                                            {"inputs", "array"},
                                            {"outputs", "array"},
                                            {"pricing", "object"},
                                            {"source_content", "string"}})};
}

// ---------------------------------------------------------------- plan

std::vector<FlagDef> PlanDefs() {
  // name is a StringArray, so -n A -n B keeps both values, while names takes one string with
  // commas in it. Neither is marked required because positional arguments are a third way to give
  // names; requiring one would rule out "vorn workflow plan A B". The single version applies to
  // all the steps.
  return {{.name = "name",
           .shorthand = "n",
           .kind = FlagKind::StringArray,
           .help = "WDL name (repeatable, in execution order)",
           .description = "List of WDL names (-n repeatable)"},
          {.name = "names", .help = "Comma-separated list of WDL names", .description = "Comma-separated WDL names"},
          {.name = "version",
           .shorthand = "v",
           .help = "Query a specific version (applied to each step)",
           .description = "Specified version (applied to each step)"}};
}

void PlanFlags(cli::FlagSet& f) { AddFlags(f, PlanDefs()); }

// Only the outer wdl_plan array is declared; the fields of a step are not part of the schema.
schema::Spec PlanSpec() {
  return {.command = "workflow plan",
          .description = "Plan multi-step WDL execution",
          .parameters = Parameters(PlanDefs()),
          .output_schema = schema::TypeMap({{"wdl_plan", "array"}})};
}

// ---------------------------------------------------------------- check_parameter

std::vector<FlagDef> CheckParameterDefs() {
  // Unlike plan, this takes one workflow per call, so name is not a repeatable flag and can be
  // marked required.
  return {{.name = "name", .shorthand = "n", .help = "WDL name", .required = true},
          {.name = "version",
           .shorthand = "v",
           .help = "Query a specific version, defaults to latest",
           .description = "Specified version, defaults to latest"}};
}

void CheckParameterFlags(cli::FlagSet& f) { AddFlags(f, CheckParameterDefs()); }

// wdl_parameter is declared as a bare array. Its rows use Chinese column names, as the long help
// says, and a reader of the schema learns those from the description and not from the field types.
schema::Spec CheckParameterSpec() {
  return {.command = "workflow check_parameter",
          .description = "View WDL parameter specifications (AI-friendly Chinese column names)",
          .parameters = Parameters(CheckParameterDefs()),
          .output_schema = schema::TypeMap({{"wdl_name", "string"}, {"wdl_parameter", "array"}, {"message", "string"}})};
}

// ---------------------------------------------------------------- rm

std::vector<FlagDef> RmDefs() {
  // Only the version is marked required. A target may come from id, from name or from both, a rule
  // that flags of this form cannot express, so the code that runs the command has to refuse a call
  // with neither, as ResolveWdlRmParams in rm.cpp does. The flag is spelled with a hyphen while
  // the JSON examples use workflow_version; that function accepts both.
  return {
      {.name = "id", .shorthand = "i", .help = "Workflow ID(s), comma-separated for batch delete"},
      {.name = "name", .shorthand = "n", .help = "Workflow name(s), comma-separated for batch delete"},
      {.name = "workflow-version", .shorthand = "w", .help = "Workflow version to delete (required)", .required = true},
      {.name = "yes",
       .shorthand = "y",
       .kind = FlagKind::Bool,
       .help = "Skip interactive confirmation",
       .schema_default = jsonv::Value(false)}};
}

void RmFlags(cli::FlagSet& f) { AddFlags(f, RmDefs()); }

// {"action": ..., "items": [{item fields}], "summary": {"success": "int", "failed": "int"}}
jsonv::Value BatchOutputSchema(std::initializer_list<std::pair<const char*, const char*>> top,
                               std::initializer_list<std::pair<const char*, const char*>> item) {
  // Starts from the caller's own top-level fields and adds the two parts that a batch result
  // shares. For RmSpec, top gives action, after which items and summary are set beside it. top
  // should therefore not use those two names itself.
  jsonv::Value out = schema::TypeMap(top);
  // The array has one element, which describes the shape of every item and says nothing about how
  // many there are.
  out.as_object().set("items", jsonv::Array{schema::TypeMap(item)});
  out.as_object().set("summary", schema::TypeMap({{"success", "int"}, {"failed", "int"}}));
  return out;
}

// The examples that contain JSON are raw string literals, so their quotes and backslashes reach
// the reader exactly as typed here. Such a literal ends at the first closing parenthesis followed
// by a double quote, so an example must not contain that pair.
schema::Spec RmSpec() {
  return {.command = "workflow rm",
          .description = "Delete workflow",
          .parameters = Parameters(RmDefs()),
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

FlagDef EditText(const char* name, const char* help) { return {.name = name, .help = help}; }
// For edit flags that accept only the words yes and no. No schema default is set, so the schema
// does not claim that leaving the flag out means no; compare the yes flag of rm, which declares
// false.
FlagDef EditYesNo(const char* name, const char* help) {
  return {.name = name, .help = help, .enum_values = {"yes", "no"}};
}

std::vector<FlagDef> EditDefs() {
  // id comes first and is shown as a parameter only: on the command line its value is the
  // positional argument of "edit [ID | NAME]", not a flag. It and current-version say which
  // workflow to change, and the entries after them hold the new values. Of those, none is
  // required, so a call may change a single field. With --current-version 1.1.5 and no
  // new-version, the version stays 1.1.5.
  return {
      {.name = "id",
       .shown = Shown::ParameterOnly,
       .required = true,
       .description =
           "Workflow ID or name (positional argument); not an editable field. A name is resolved to ID first."},
      {.name = "current-version", .help = "Current workflow version to edit (required)", .required = true},
      EditText("new-name", "New workflow name; defaults to current name when omitted"),
      EditText("new-version", "New version; defaults to --current-version when omitted"),
      EditText("avatar-source", "Tool icon, can be empty string"),
      {.name = "omics", .kind = FlagKind::StringArray, .help = "Omics type, repeatable (or comma-separated)"},
      EditText("workflow-tag", "Workflow tag, can be empty"),
      EditYesNo("is-public-wdl", "Public WDL (yes/no)"),
      EditYesNo("official-workflow", "Official workflow flag (yes/no)"),
      EditText("official-tag", "Official tag, e.g. PLOM-YQ-V8"),
      EditYesNo("is-subscribe", "Subscription flag (yes/no)"),
      EditText("charge-example", "Charge example, can be empty"),
      {.name = "description", .shorthand = "d", .help = "Workflow description"},
      {.name = "instructions", .shorthand = "i", .help = "Operation guide, can be empty"},
      EditText("input-module", "Input module JSON object (e.g. {})"),
      EditText("example-report", "Demo report, can be empty"),
  };
}

// Passes on the whole table, id included; its ParameterOnly mark is what sets that entry apart
// from the real flags.
void EditFlags(cli::FlagSet& f) { AddFlags(f, EditDefs()); }

// The result describes one workflow, so it is a flat object and not the items and summary shape of
// rm. In the first example two adjacent literals are joined by the compiler, and the blank that
// ends the first one keeps the new name apart from --new-version.
schema::Spec EditSpec() {
  return {
      .command = "workflow edit",
      .description = "Edit workflow metadata (name, version, description, omics, tags, etc.) via command line",
      .parameters = Parameters(EditDefs()),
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

CommandDef WorkflowInfoDeclaration() {
  // The alias makes "workflow detail" another way to call this command. NoArgs turns away
  // positional arguments, so the name has to come through -n, as in the examples.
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

CommandDef WorkflowPlanDeclaration() {
  // ArbitraryArgs is what lets workflow names follow the command without a flag. The texts, flags
  // and argument rule equal those that plan.cpp builds in WorkflowPlan, which has its own copy, so
  // a change made in one place does not reach the other.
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

CommandDef WorkflowCheckParameterDeclaration() {
  // The command name has an underscore, and the alias accepts the hyphenated spelling too. The
  // JSON examples differ by shell because the quoting rules differ; the form that reads from
  // @params.json avoids quoting altogether.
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

CommandDef WorkflowRmDeclaration() {
  // In these ordinary literals a quote is written with one backslash, and the escaped quote of the
  // Windows example needs three, which print as one backslash and a quote. The same example in
  // RmSpec is a raw literal and shows the printed form directly. WorkflowRm in rm.cpp holds a copy
  // of this text, so an edit to one has to be repeated in the other.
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

CommandDef WorkflowEditDeclaration() {
  // MaximumNArgs(1) accepts one ID or name and rejects a second, so a name with spaces must be
  // quoted in the shell. It also lets a call with no argument through, which means the argument
  // rule alone does not guarantee a target although the schema marks id as required. Several
  // examples are split over two literals; the blank or comma at the break belongs to the printed
  // command and must stay.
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
