// vorn workflow edit: changes the metadata of one workflow version, or saves
// it under a new name and higher version (src/wdl/edit).
#include <ostream>

#include "cmd/commands.h"
#include "cmd/input.h"
#include "cmd/workflow/helpers.h"
#include "codes/names.h"
#include "codes/try.h"
#include "config/config.h"
#include "output/width.h"
#include "params/accessors.h"
#include "text/text_util.h"
#include "wdl/edit.h"

namespace cmd {
namespace {

constexpr const char* kLong =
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
    "  vorn workflow edit 6a58745c50902677e2e68c27 --json @workflow_edit.json";

// The kind is left at its default, which makes these entries part of the text flags that
// MergedEditInput collects by looping over Defs.
FlagDef EditText(const char* name, const char* help) { return {.name = name, .help = help}; }
// The answer is text with two allowed values, not a boolean, so a flag that was left out is empty
// and cannot be mistaken for "no".
FlagDef EditYesNo(const char* name, const char* help) {
  return {.name = name, .help = help, .enum_values = {"yes", "no"}};
}

// This list drives the flags, the schema and the loop in MergedEditInput. A new text entry is
// therefore picked up by all three without further change, whereas an entry of another kind needs
// its own reading code, as omics has. The id is only a schema parameter, because on the command
// line it is the positional argument.
std::vector<FlagDef> Defs() {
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

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  return {
      .command = "workflow edit",
      .description = "Edit workflow metadata (name, version, description, omics, tags, etc.) via command line",
      .parameters = Parameters(Defs()),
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

// The text flags of the list and --omics over --json; the edit's own 30602
// for input that cannot be read.
tl::expected<jsonv::Object, codes::CliError> MergedEditInput(const cli::Command& c) {
  params::FlagValues values = jsonv::Object::Map();
  for (const FlagDef& d : Defs()) {
    // Leaves out omics, which is not plain text, and the id, which has no flag to read.
    if (d.kind == FlagKind::String && d.shown != Shown::ParameterOnly) PutFlag(values, c, d.name);
  }
  // The type is checked because array_value is read directly; a flag that is absent or of another
  // type is passed over.
  if (const cli::Flag* f = c.LookupFlag("omics"); f != nullptr && f->type == cli::FlagType::StringArray) {
    std::vector<std::string> given;
    // Empty occurrences are dropped before the split. With --omics a,b --omics c the list handed
    // on is "a,b" and "c", which the split turns into single values.
    for (const auto& v : f->array_value) {
      if (!v.empty()) given.push_back(v);
    }
    // With nothing left the key is not set at all, so --omics "" does not displace an omics value
    // from the --json input.
    if (!given.empty()) values.set("omics", params::TextList(text::SplitCommaValues(given)));
  }
  auto merged = MergeInput(c, values, codes::kWdlEditBadConfig);
  // Only the failure path adds to the result: the error is moved out, given a detail message in
  // both languages and returned. Its data must already be a JSON object, since as_object is called
  // without a check.
  if (!merged) {
    codes::CliError e = std::move(merged.error());
    e.data.as_object().set("detail_message_zh", "流程配置格式不合法，请检查 JSON 格式");
    e.data.as_object().set("detail_message_en", "Workflow configuration is invalid; check the JSON format");
    return tl::unexpected(std::move(e));
  }
  return merged;
}

// Writes one "key, tab, value" line for each of four fields and then the message. The keys are
// fixed here, so a new field in the payload does not appear in the table by itself.
output::EmitResult RenderEditResult(std::ostream& w, const jsonv::Value& payload) {
  // A named local, so that the reference below has an empty object to refer to when the payload is
  // not an object. The labels are then still written.
  const jsonv::Object empty;
  const jsonv::Object& o = payload.is_object() ? payload.as_object() : empty;
  for (const char* key : {"id", "name", "version", "status"}) {
    w << key << "\t" << text::SanitizeText(params::StrFromMap(o, key), text::Keep::Line) << "\n";
  }
  // The message is the constant that Edit also gives to WithMessage, not the one in the payload.
  w << "message\t" << wdl::kWdlEditDone << "\n";
  return {};
}

// Checks run from the cheapest input to the full parameter set, and the edit itself comes last, so
// bad input ends the run before RunWdlEdit is reached.
RunResult Edit(const Run& run) {
  // The project itself is not needed afterwards; the call is there so that the run stops when it
  // fails.
  VORN_TRY(CatalogueProject(run.ctx));
  // The command accepts zero or one argument, so args may be empty, and front() on an empty list
  // would be undefined behaviour. An empty text is passed instead and WdlEditIdentifier decides
  // what to make of it.
  VORN_TRY_ASSIGN(const auto& identifier, wdl::WdlEditIdentifier(run.args.empty() ? "" : run.args.front()));
  VORN_TRY_ASSIGN(const auto& merged, MergedEditInput(run.command));
  // The identifier is passed apart from the merged object because it comes from the argument and
  // is not one of the editable fields.
  VORN_TRY_ASSIGN(const auto& params, wdl::WdlEditParamsFromMerged(identifier, merged));

  // Not const, unlike the values above, so that it can be moved into the payload on the next line.
  VORN_TRY_ASSIGN(auto result, wdl::RunWdlEdit(*run.ctx.client, *run.ctx.config, params));
  return Emit(run, jsonv::Value(std::move(result)),
              {output::WithExitCode(0), output::WithMessage(wdl::kWdlEditDone), output::WithTable(RenderEditResult)});
}

}  // namespace

// At most one argument is taken; a missing one is left to Edit.
CommandDef WorkflowEdit() {
  return {.use = "edit [ID | NAME] [OPTIONS]",
          .short_help = "Edit workflow",
          .long_help = kLong,
          .args = cli::MaximumNArgs(1),
          .flags = Flags,
          .schema = Spec,
          .run = Edit};
}

}  // namespace cmd
