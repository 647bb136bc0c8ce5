// Declarations of workflow run, tasks, task_info, task_log, start and cancel.
// On tasks, start, cancel, task_info and task_log the command's own --output/-o
// takes the global flag's place: its value is the output format.
#include "cmd/input.h"
#include "cmd/wdl_specs.h"

namespace cmd {
namespace {

constexpr const char* kOutputHelp = "Output file path";
constexpr const char* kTaskIDHelp = "Task ID";

// Has the signature of a flag function, so task_info and start use it directly as their whole flag
// set, while tasks, task_log and cancel call it among their other flags. The run command stays
// apart, because its -o belongs to output_path.
void OutputFlag(cli::FlagSet& f) { f.String("output", "o", "", kOutputHelp); }

// Describes a positional argument: no flag function here registers a --task-id. Being shared, it
// keeps the entry identical in task_info, start and task_log.
schema::Parameter TaskIDParameter() {
  return {.name = "task-id", .type = "string", .required = true, .description = kTaskIDHelp};
}

// The schema side of OutputFlag; the name has to stay the same in both, while the help text is
// shared.
schema::Parameter OutputParameter() { return {.name = "output", .type = "string", .description = kOutputHelp}; }

// ---------------------------------------------------------------- run

struct RunFlag {
  // RunFlags and RunSpec both walk the table of these rows, so the flag and its schema entry
  // cannot drift apart in name or help.
  const char* name;
  const char* shorthand;
  const char* help;
  // Decides two things at once: true gives a repeatable flag and the schema type "array", false a
  // text flag and "string".
  bool list;
};

// The shorthands must be unique within the command; table has none. The json row is run's own
// flag, with -j, and names a file of task inputs. The output_path row is spelled with an
// underscore, and that spelling is what users type after the two dashes.
constexpr RunFlag kRunFlags[] = {
    {"entity", "e", "Entity ID", false},
    {"input", "i", "Task input as key=value, repeatable", true},
    {"json", "j", "Specify task input parameters via a JSON file", false},
    {"table", "", "Specify task input parameters via a table file (.csv/.tsv/.xlsx)", false},
    {"version", "v", "Specify the workflow version to run", false},
    {"name", "n", "Workflow name", false},
    {"output_path", "o", "Specify the task output path", false},
};

void RunFlags(cli::FlagSet& f) {
  for (const RunFlag& r : kRunFlags) {
    if (r.list) {
      // Each -i adds one element, so `-i a=1 -i b=2` gives a list of two. The elements are still
      // whole key=value texts; splitting them at the equals sign is left to the command.
      f.StringArray(r.name, r.shorthand, {}, r.help);
    } else {
      f.String(r.name, r.shorthand, "", r.help);
    }
  }
}

schema::Spec RunSpec() {
  // The spec starts with an empty parameter list, which the loop below fills in table order.
  // RunFlag has no column for required, so all seven entries keep the default of
  // schema::Parameter.
  schema::Spec s{.command = "workflow run",
                 .description = "Submit a WDL workflow task",
                 .output_schema = schema::TypeMap({{"task_id", "string"}, {"task_ids", "array"}})};
  for (const RunFlag& r : kRunFlags) {
    s.parameters.push_back({.name = r.name, .type = r.list ? "array" : "string", .description = r.help});
  }
  return s;
}

// ---------------------------------------------------------------- tasks

struct TextFlag {
  // Holds no flag type: the loop that reads a table decides it. The task filters become text
  // flags, the log switches boolean ones, and each spec function has to name the matching schema
  // type itself.
  const char* name;
  const char* shorthand;
  const char* help;
};

// A new filter needs only a row here, provided its shorthand is not taken by another flag of
// TasksFlags. The id filter holds several ids in one comma-separated text, and time holds both
// ends of the range in one text joined by a tilde.
constexpr TextFlag kTasksFilters[] = {
    {"user", "u", "Filter by creator"},
    {"name", "n", "Filter by workflow name"},
    {"id", "i", "Filter by task ID/batch ID, multiple separated by commas"},
    {"status", "s", "Filter by task status"},
    {"entity", "e", "Filter by entity/sample ID"},
    {"time", "", "Time range, format: YYYY-MM-DD~YYYY-MM-DD"},
};
constexpr const char* kTasksAll = "Query all tasks (auto-paginated)";

// The table takes -u, -n, -i, -s and -e, and this function adds -a and -o, so the flags that
// PagingFlags brings must keep clear of these names.
void TasksFlags(cli::FlagSet& f) {
  for (const TextFlag& t : kTasksFilters) f.String(t.name, t.shorthand, "", t.help);
  f.Bool("all", "a", false, kTasksAll);
  OutputFlag(f);
  PagingFlags(f);
}

schema::Spec TasksSpec() {
  std::vector<schema::Parameter> ps;
  for (const TextFlag& t : kTasksFilters) ps.push_back({.name = t.name, .type = "string", .description = t.help});
  ps.push_back({.name = "all", .type = "boolean", .description = kTasksAll, .default_value = false});
  ps.push_back(OutputParameter());
  // The list is moved into WithPaging, so parameters of the command's own have to be added before
  // this point. The default of 20 and the maximum of 200 are only words here; they have to be
  // changed together with the code that applies them.
  return {.command = "workflow tasks",
          .description = "List WDL workflow tasks in the project",
          .parameters = schema::WithPaging(std::move(ps), "Page number (default 1)", "Page size (default 20, max 200)"),
          .output_schema = schema::TypeMap(
              {{"records", "array"}, {"page", "integer"}, {"page_size", "integer"}, {"total", "integer"}})};
}

// ---------------------------------------------------------------- task_info, start

schema::Spec TaskInfoSpec() {
  // Duration, expense and both times are declared as strings, so a consumer must not expect
  // numbers. Steps is an object, whereas inputs, outputs and log_entries are lists.
  return {.command = "workflow task_info",
          .description = "Query details of a WDL workflow task (task information, inputs, outputs, runtime logs)",
          .parameters = {TaskIDParameter(), OutputParameter()},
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

schema::Spec StartSpec() {
  return {.command = "workflow start",
          .description = "Start the specified WDL workflow task",
          .parameters = {TaskIDParameter()},
          .output_schema = schema::TypeMap({{"task_id", "string"}, {"status", "string"}})};
}

// ---------------------------------------------------------------- task_log

constexpr const char* kLogName = "Filter by step name (format: stepName or stepName-shardNo)";

// These share the row type of the task filters but are registered as switches. Nothing in the
// table makes them exclude one another, so several can be set in the same call, and choosing
// between them is up to the command.
constexpr TextFlag kLogSwitches[] = {
    {"stdout", "", "Show stdout of the specified step"},
    {"stderr", "", "Show stderr of the specified step"},
    {"script", "", "Show script of the specified step (owner only)"},
    {"intermediate", "", "List intermediate files of the specified step"},
};

void TaskLogFlags(cli::FlagSet& f) {
  f.String("name", "n", "", kLogName);
  for (const TextFlag& s : kLogSwitches) f.Bool(s.name, s.shorthand, false, s.help);
  OutputFlag(f);
}

schema::Spec TaskLogSpec() {
  // The positional id leads, then the parameters follow in the order TaskLogFlags registers their
  // flags: name, the four switches, output.
  std::vector<schema::Parameter> ps = {TaskIDParameter(), {.name = "name", .type = "string", .description = kLogName}};
  for (const TextFlag& s : kLogSwitches) {
    // The default of false repeats the one given to f.Bool in TaskLogFlags; the two have to change
    // together.
    ps.push_back({.name = s.name, .type = "boolean", .description = s.help, .default_value = false});
  }
  ps.push_back(OutputParameter());
  return {.command = "workflow task_log",
          .description =
              "Query runtime logs of a WDL workflow task (job step table, stdout/stderr/script/intermediate)",
          .parameters = std::move(ps),
          .output_schema = schema::TypeMap({{"task_id", "string"},
                                            {"steps", "object"},
                                            {"content", "string"},
                                            {"log_type", "string"},
                                            {"files", "array"}})};
}

// ---------------------------------------------------------------- cancel

constexpr const char* kCancelName = "Task number(s), comma-separated for batch cancel";
// This command and the Windows one below appear both in the schema examples and in the long help,
// so an edit here changes both. As raw literals they keep quotes and backslashes exactly as a user
// has to type them.
constexpr const char* kCancelSingleQuoted =
    R"(vorn workflow cancel --json '{"name":["W202609020000015","W202609020000016"]}')";
constexpr const char* kCancelDoubleQuoted =
    R"(vorn workflow cancel --json "{\"name\":[\"W202609020000015\",\"W202609020000016\"]}")";

void CancelFlags(cli::FlagSet& f) {
  // On the flag several task numbers form one comma-separated string, while the JSON form gives
  // "name" a real list; the command has to handle both shapes.
  f.String("name", "n", "", kCancelName);
  OutputFlag(f);
}

schema::Spec CancelSpec() {
  // Built ahead of the spec because items and summary are nested, which the flat key and type
  // pairs of TypeMap do not express. The single element of the items array shows the shape of
  // every entry.
  jsonv::Value out = schema::TypeMap({{"action", "string"}, {"task_ids", "array"}});
  out.as_object().set("items",
                      jsonv::Array{schema::TypeMap({{"task_id", "string"}, {"status", "string"}, {"message", "string"}})});
  out.as_object().set("summary", schema::TypeMap({{"success", "int"}, {"failed", "int"}}));
  return {.command = "workflow cancel",
          .description = "Cancel workflow task",
          .parameters = {{.name = "name", .type = "string", .description = kCancelName},
                         {.name = "json",
                          .type = "string",
                          .description = R"(Batch cancel via {"name":[...]}; supports inline JSON, @file, stdin)"}},
          .output_schema = std::move(out),
          .examples = {
              {"Cancel by task number", "vorn workflow cancel -n W202609020000015"},
              {"JSON input (Linux/macOS Bash, zsh)", kCancelSingleQuoted},
              {"JSON input (Windows CMD/PowerShell)", kCancelDoubleQuoted},
              {"JSON file input (cross-shell)", "vorn workflow cancel --json @cancel_tasks.json"},
          }};
}

}  // namespace

// In the -i example the shell removes the single quotes, so the program receives name=168168. The
// schema is passed as a function and is built from the table when it is called.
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

// ArbitraryArgs means stray positional words do not stop the command at argument checking; filters
// are given as flags.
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

// The output flag is the only one of its own, so the shared function is passed without a wrapper.
CommandDef WorkflowTaskInfoDeclaration() {
  return {.use = "task_info <task-id>",
          .short_help = "Query details of a WDL workflow task",
          .long_help = "Query details of a WDL workflow task (submission info, inputs, outputs, runtime logs).\n\n"
                       "Examples:\n"
                       "  vorn workflow task_info 2085665045460115458\n"
                       "  vorn workflow task_info 2085665045460115458 --output json",
          .args = SchemaAwareExactArgs(1),
          .flags = OutputFlag,
          .schema = TaskInfoSpec};
}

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

// Several ids still count as one argument when they are joined by commas without blanks:
// `2085665045460115458,2085665045460115459` is a single word to the shell. A blank after the comma
// would make it two, which no longer matches the count of one.
CommandDef WorkflowStartDeclaration() {
  return {.use = "start <task-id>",
          .short_help = "Start the specified WDL workflow task",
          .long_help = "Start the specified WDL workflow task; for batch operations, separate IDs with commas.\n\n"
                       "Examples:\n"
                       "  vorn workflow start 2085665045460115458\n"
                       "  vorn workflow start 2085665045460115458,2085665045460115459",
          .args = SchemaAwareExactArgs(1),
          .flags = OutputFlag,
          .schema = StartSpec};
}

// The first piece has to be a std::string, because two character pointers cannot be joined with +;
// from there on each + appends to the string. The pieces before the shared commands end in two
// blanks, which indents those commands like the other examples.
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
