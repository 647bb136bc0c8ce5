// Declarations of workflow run, tasks, task_info, task_log, start and cancel.
// On tasks, start, cancel, task_info and task_log the command's own --output/-o
// takes the global flag's place: its value is the output format.
#include "cmd/workflow/specs.h"

namespace cmd {
namespace {

// Builds the declarations of six workflow subcommands, with no handler attached. For each command
// a Defs function returns one list of flags, and that list goes both to AddFlags for the command
// line and to Parameters for the schema, so an edit to the list reaches both sides. The exported
// Declaration functions at the end gather help text, argument rule, flag function and schema
// function into a CommandDef. Its run field stays unset here and has to be filled in before the
// command can do work, as task_batch.cpp does for start and cancel.
FlagDef OutputDef(Shown shown = Shown::Both) {
  return {.name = "output", .shorthand = "o", .help = "Output file path", .shown = shown};
}

// The ID is typed as a positional argument, as in "task_info <task-id>", so the entry is marked
// ParameterOnly: it describes the value for the schema and is not offered as a --task-id flag.
FlagDef TaskIDDef() {
  return {.name = "task-id", .help = "Task ID", .shown = Shown::ParameterOnly, .required = true};
}

// ---------------------------------------------------------------- run

std::vector<FlagDef> RunDefs() {
  // Here -o belongs to output_path, the place for the task's results, so this list leaves out
  // OutputDef, which would claim the same shorthand. Shorthands are chosen per command: -i is a
  // repeatable input here and a task ID filter in tasks.
  return {
      {.name = "entity", .shorthand = "e", .help = "Entity ID"},
      {.name = "input", .shorthand = "i", .kind = FlagKind::StringArray, .help = "Task input as key=value, repeatable"},
      {.name = "json", .shorthand = "j", .help = "Specify task input parameters via a JSON file"},
      {.name = "table", .help = "Specify task input parameters via a table file (.csv/.tsv/.xlsx)"},
      {.name = "version", .shorthand = "v", .help = "Specify the workflow version to run"},
      {.name = "name", .shorthand = "n", .help = "Workflow name"},
      {.name = "output_path", .shorthand = "o", .help = "Specify the task output path"},
  };
}

// Has the shape the flags field of CommandDef expects. The list is built anew on each call, so no
// state is shared with RunSpec.
void RunFlags(cli::FlagSet& f) { AddFlags(f, RunDefs()); }

schema::Spec RunSpec() {
  // The fields are designated initializers, which C++ accepts only in the order the struct
  // declares them. A new field has to go in at its declared place.
  return {.command = "workflow run",
          .description = "Submit a WDL workflow task",
          .parameters = Parameters(RunDefs()),
          .output_schema = schema::TypeMap({{"task_id", "string"}, {"task_ids", "array"}})};
}

// ---------------------------------------------------------------- tasks

std::vector<FlagDef> TasksDefs() {
  // WithPagingDefs gets the command's own filters plus the help texts for the page number and page
  // size flags. The numbers 1, 20 and 200 are only wording at this point; editing them changes
  // what the user reads, not a limit set in this function.
  return WithPagingDefs(
      {
          {.name = "user", .shorthand = "u", .help = "Filter by creator"},
          {.name = "name", .shorthand = "n", .help = "Filter by workflow name"},
          {.name = "id", .shorthand = "i", .help = "Filter by task ID/batch ID, multiple separated by commas"},
          {.name = "status", .shorthand = "s", .help = "Filter by task status"},
          {.name = "entity", .shorthand = "e", .help = "Filter by entity/sample ID"},
          {.name = "time", .help = "Time range, format: YYYY-MM-DD~YYYY-MM-DD"},
          {.name = "all",
           .shorthand = "a",
           .kind = FlagKind::Bool,
           .help = "Query all tasks (auto-paginated)",
           .schema_default = jsonv::Value(false)},
          OutputDef(),
      },
      "Page number (default 1)", "Page size (default 20, max 200)");
}

void TasksFlags(cli::FlagSet& f) { AddFlags(f, TasksDefs()); }

schema::Spec TasksSpec() {
  // The result is one page of records together with the paging figures, so a caller can work out
  // from total and page_size whether more pages follow: a total of 45 at size 20 makes three
  // pages.
  return {.command = "workflow tasks",
          .description = "List WDL workflow tasks in the project",
          .parameters = Parameters(TasksDefs()),
          .output_schema = schema::TypeMap(
              {{"records", "array"}, {"page", "integer"}, {"page_size", "integer"}, {"total", "integer"}})};
}

// ---------------------------------------------------------------- task_info, start

std::vector<FlagDef> TaskInfoDefs() { return {TaskIDDef(), OutputDef()}; }
void TaskInfoFlags(cli::FlagSet& f) { AddFlags(f, TaskInfoDefs()); }

schema::Spec TaskInfoSpec() {
  // The table renderer in task_info.cpp looks up these same keys by name, so a renamed key has to
  // change there too. Duration and expense are declared as strings, which means a consumer should
  // not expect to calculate with them directly.
  return {.command = "workflow task_info",
          .description = "Query details of a WDL workflow task (task information, inputs, outputs, runtime logs)",
          .parameters = Parameters(TaskInfoDefs()),
          .output_schema = schema::TypeMap({{"task_id", "string"},
                                            {"status", "string"},
                                            {"wf_name", "string"},
                                            {"create_user", "string"},
                                            {"duration", "string"},
                                            {"sample_id", "string"},
                                            {"create_time", "string"},
                                            {"finish_time", "string"},
                                            {"expense", "string"},
                                            {"memo", "string"},
                                            {"inputs", "array"},
                                            {"outputs", "array"},
                                            {"steps", "object"},
                                            {"log_entries", "array"}})};
}

// With FlagOnly the output flag works on the command line but stays out of the schema's
// parameters, which leaves the task ID as the one parameter described there.
std::vector<FlagDef> StartDefs() { return {TaskIDDef(), OutputDef(Shown::FlagOnly)}; }
void StartFlags(cli::FlagSet& f) { AddFlags(f, StartDefs()); }

schema::Spec StartSpec() {
  return {.command = "workflow start",
          .description = "Start the specified WDL workflow task",
          .parameters = Parameters(StartDefs()),
          .output_schema = schema::TypeMap({{"task_id", "string"}, {"status", "string"}})};
}

// ---------------------------------------------------------------- task_log

FlagDef LogSwitch(const char* name, const char* help) {
  // A switch that is not given counts as false, and schema_default states this openly for schema
  // readers, who do not see the flag parser's own default.
  return {.name = name, .kind = FlagKind::Bool, .help = help, .schema_default = jsonv::Value(false)};
}

std::vector<FlagDef> TaskLogDefs() {
  // Nothing in this list makes the four switches exclude one another. The handler in task_log.cpp
  // settles it by taking the first that is set in the order stdout, stderr, script, intermediate,
  // and with any of them it also demands a name that includes the shard number.
  return {
      TaskIDDef(),
      {.name = "name", .shorthand = "n", .help = "Filter by step name (format: stepName or stepName-shardNo)"},
      LogSwitch("stdout", "Show stdout of the specified step"),
      LogSwitch("stderr", "Show stderr of the specified step"),
      LogSwitch("script", "Show script of the specified step (owner only)"),
      LogSwitch("intermediate", "List intermediate files of the specified step"),
      OutputDef(),
  };
}

void TaskLogFlags(cli::FlagSet& f) { AddFlags(f, TaskLogDefs()); }

schema::Spec TaskLogSpec() {
  return {.command = "workflow task_log",
          .description =
              "Query runtime logs of a WDL workflow task (job step table, stdout/stderr/script/intermediate)",
          .parameters = Parameters(TaskLogDefs()),
          .output_schema = schema::TypeMap({{"task_id", "string"},
                                            {"steps", "object"},
                                            {"content", "string"},
                                            {"log_type", "string"},
                                            {"files", "array"}})};
}

// ---------------------------------------------------------------- cancel

constexpr const char* kCancelName = "Task number(s), comma-separated for batch cancel";
// The raw string lets the JSON quotes stand without escapes. In the shell the outer single quotes
// keep the inner double quotes intact. The schema examples and the long help both use this
// constant, so the two texts stay alike.
constexpr const char* kCancelSingleQuoted =
    R"(vorn workflow cancel --json '{"name":["W202609020000015","W202609020000016"]}')";
// The backslashes are part of the text shown, because the user has to type them inside the outer
// double quotes. Turning this into an ordinary literal would need each backslash and quote escaped
// once more.
constexpr const char* kCancelDoubleQuoted =
    R"(vorn workflow cancel --json "{\"name\":[\"W202609020000015\",\"W202609020000016\"]}")";

std::vector<FlagDef> CancelDefs() {
  // Name is not marked required, since the task numbers may arrive through the JSON input instead.
  // The handler merges both sources and raises the error itself when no number is left. The json
  // entry is ParameterOnly and carries its text in description instead of help.
  return {{.name = "name", .shorthand = "n", .help = kCancelName},
          OutputDef(Shown::FlagOnly),
          {.name = "json",
           .shown = Shown::ParameterOnly,
           .description = R"(Batch cancel via {"name":[...]}; supports inline JSON, @file, stdin)"}};
}

void CancelFlags(cli::FlagSet& f) { AddFlags(f, CancelDefs()); }

schema::Spec CancelSpec() {
  // The flat keys come from TypeMap; the two nested ones are added below, because TypeMap is given
  // only pairs of key and type name. The resulting order of action, task_ids, items and summary is
  // the order in which Cancel fills its payload.
  jsonv::Value out = schema::TypeMap({{"action", "string"}, {"task_ids", "array"}});
  // An array holding one type map describes the shape of each element, so this single entry stands
  // for any number of result items.
  out.as_object().set("items",
                      jsonv::Array{schema::TypeMap({{"task_id", "string"}, {"status", "string"}, {"message", "string"}})});
  out.as_object().set("summary", schema::TypeMap({{"success", "int"}, {"failed", "int"}}));
  // The schema value is moved into the result, so out must not be read after this statement.
  // Additions to it belong above.
  return {.command = "workflow cancel",
          .description = "Cancel workflow task",
          .parameters = Parameters(CancelDefs()),
          .output_schema = std::move(out),
          .examples = {
              {"Cancel by task number", "vorn workflow cancel -n W202609020000015"},
              {"JSON input (Linux/macOS Bash, zsh)", kCancelSingleQuoted},
              {"JSON input (Windows CMD/PowerShell)", kCancelDoubleQuoted},
              {"JSON file input (cross-shell)", "vorn workflow cancel --json @cancel_tasks.json"},
          }};
}

}  // namespace

// The flags and schema fields receive functions, not their results, so the lists are built when
// those functions are called. NoArgs fits because every input of run comes through a flag.
CommandDef WorkflowRunDeclaration() {
  return {.use = "run",
          .short_help = "Submit a WDL workflow task",
          .long_help = "Submit a WDL workflow analysis task.\n\n"
                       "Examples:\n"
                       "  vorn workflow run -n Hellodemo -j /data/work/sdk_v8_test.json -o /Files/V8test1\n"
                       "  vorn workflow run -n echo_hello -e 10010 -i name='168168'\n"
                       "  vorn workflow run -n Hellodemo -v 1.1.3 --table /data/work/Hellodemo.xlsx",
          .args = cli::NoArgs(),
          .flags = RunFlags,
          .schema = RunSpec};
}

// ArbitraryArgs lets stray positional words through, unlike the NoArgs rule of run and cancel. The
// filters themselves are all flags.
CommandDef WorkflowTasksDeclaration() {
  return {.use = "tasks",
          .short_help = "List WDL workflow tasks in the project",
          .long_help = "List WDL workflow tasks (submitted via workflow run) in the project.\n\n"
                       "Supports filtering by creator, name, task ID, status, entity, and time range; use -a to "
                       "query all.\n\n"
                       "Examples:\n"
                       "  vorn workflow tasks\n"
                       "  vorn workflow tasks --user alice --page-size 10\n"
                       "  vorn workflow tasks -a --output json",
          .args = cli::ArbitraryArgs(),
          .flags = TasksFlags,
          .schema = TasksSpec};
}

// The handler reads the first positional argument without testing for an empty list, so it depends
// on this rule having required one argument. Loosening the rule means adding a test in TaskInfo.
CommandDef WorkflowTaskInfoDeclaration() {
  return {.use = "task_info <task-id>",
          .short_help = "Query details of a WDL workflow task",
          .long_help = "Query details of a WDL workflow task (submission info, inputs, outputs, runtime logs).\n\n"
                       "Examples:\n"
                       "  vorn workflow task_info 2085665045460115458\n"
                       "  vorn workflow task_info 2085665045460115458 --output json",
          .args = SchemaAwareExactArgs(1),
          .flags = TaskInfoFlags,
          .schema = TaskInfoSpec};
}

// TaskLog also takes the first positional argument untested and relies on the same one-argument
// rule. The step name is a flag and does not count towards it.
CommandDef WorkflowTaskLogDeclaration() {
  return {.use = "task_log <task-id>",
          .short_help = "Query runtime logs of a WDL workflow task",
          .long_help = "Query runtime logs of a WDL workflow task (job step table, "
                       "stdout/stderr/script/intermediate).\n\n"
                       "Examples:\n"
                       "  vorn workflow task_log 2085665045460115458\n"
                       "  vorn workflow task_log 2085665045460115458 --stdout\n"
                       "  vorn workflow task_log 2085665045460115458 --output json",
          .args = SchemaAwareExactArgs(1),
          .flags = TaskLogFlags,
          .schema = TaskLogSpec};
}

// A batch still fits the one-argument rule, because "A,B" without a space is a single word that
// the handler splits at the comma. Written as "A B" it would be two arguments.
CommandDef WorkflowStartDeclaration() {
  return {.use = "start <task-id>",
          .short_help = "Start the specified WDL workflow task",
          .long_help = "Start the specified WDL workflow task; for batch operations, separate IDs with commas.\n\n"
                       "Examples:\n"
                       "  vorn workflow start 2085665045460115458\n"
                       "  vorn workflow start 2085665045460115458,2085665045460115459",
          .args = SchemaAwareExactArgs(1),
          .flags = StartFlags,
          .schema = StartSpec};
}

// The help text starts from a std::string because two plain C strings cannot be joined with +.
// Neighbouring literals are merged by the compiler first, and the two quoted examples are then
// appended at run time.
CommandDef WorkflowCancelDeclaration() {
  return {.use = "cancel [OPTIONS]",
          .short_help = "Cancel workflow task",
          .long_help = std::string("Cancel workflow task.\n\n"
                                   "Examples:\n"
                                   "  vorn workflow cancel -n W202609020000015\n\n"
                                   "  # JSON input in Linux and macOS shells: single quotes outside\n  ") +
                       kCancelSingleQuoted +
                       "\n\n  # Windows CMD/PowerShell: double quotes outside, inner quotes escaped\n  " +
                       kCancelDoubleQuoted +
                       "\n\n  # A JSON file works in every shell (recommended)\n"
                       "  vorn workflow cancel --json @cancel_tasks.json",
          .args = cli::NoArgs(),
          .flags = CancelFlags,
          .schema = CancelSpec};
}

}  // namespace cmd
