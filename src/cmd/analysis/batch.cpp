// The runner of vorn analysis start, cancel and rm: one request for the whole
// comma-separated id list, the server's answer as a summary message.
#include <ostream>

#include "client/client.h"
#include "cmd/analysis/shared.h"
#include "codes/try.h"
#include "config/config.h"
#include "output/width.h"

namespace cmd {
namespace {

// The pointers refer to string literals, so a copy owns nothing and stays valid.
struct BatchTexts {
  const char* use;
  const char* short_help;
  const char* verb;  // of the long help: "Start", "Cancel", "Remove"
};

BatchTexts TextsOf(task::BatchAction action) {
  switch (action) {
    case task::BatchAction::Start: return {"start", "Start the specified offline task", "Start"};
    case task::BatchAction::Cancel: return {"cancel", "Cancel the specified offline task", "Cancel"};
    case task::BatchAction::Remove: return {"rm", "Remove the specified offline task", "Remove"};
  }
  // Reached only by a value outside the three cases, and leaves the pointers null.
  // AnalysisBatchCommand builds strings from them, so a new action needs its own case above.
  return {};
}

RunResult RunBatch(const Run& run, task::BatchAction action) {
  // front() needs a non-empty list, so this relies on the argument rule that the command sets in
  // .args.
  const std::string& argument = run.args.front();
  // Start leaves the ids to the server.
  if (action != task::BatchAction::Start) {
    // A hit returns before the request is made, so one bad id keeps the whole list from being
    // sent.
    if (auto bad = task::FirstNonNumericTaskID(argument)) {
      return tl::unexpected(codes::Error::Plain(task::NonNumericTaskIDMessage(*bad)));
    }
  }
  // The argument is passed on as one unsplit text, commas included.
  VORN_TRY_ASSIGN(const auto& result,
                  task::RunBatchAction(*run.ctx.client, action, argument, run.ctx.config->CurrentProject));
  jsonv::Array ids;
  for (const auto& id : result.task_ids) ids.emplace_back(id);
  jsonv::Object payload = jsonv::Object::Map();
  payload.set("action", task::BatchActionWord(action));
  payload.set("task_ids", std::move(ids));
  payload.set("success", result.success);
  payload.set("failed", result.failed);
  const std::string message = task::BatchMessage(result);
  // The table ignores the payload it is handed and prints its own captured copy of the message, so
  // it does not depend on the locals of RunBatch.
  auto table = [line = text::SanitizeText(message, text::Keep::Lines)](std::ostream& w,
                                                                            const jsonv::Value&) -> output::EmitResult {
    w << line << "\n";
    return {};
  };
  // The exit code given is 0 whatever result.failed holds; a script has to read the "failed" field
  // to notice tasks that did not go through.
  return Emit(run, payload, {output::WithExitCode(0), output::WithMessage(message), output::WithTable(table)});
}

}  // namespace

// The action picks the texts once, here, and is captured again by .run, so help and behaviour come
// from the same value.
CommandDef AnalysisBatchCommand(task::BatchAction action) {
  const BatchTexts t = TextsOf(action);
  const std::string word = t.use;
  const std::string key = "analysis " + word;
  const std::string description = t.short_help;
  return {.use = word + " <task-id>",
          .short_help = t.short_help,
          .long_help = std::string(t.verb) +
                       " the specified offline task; for batch operations, separate IDs with commas.\n\n"
                       "Examples:\n  vorn analysis " +
                       word + " 2085665045460115458\n  vorn analysis " + word +
                       " 2085665045460115458,2085665045460115459",
          .args = SchemaAwareExactArgs(1),
          .schema =
              [key, description] {
                // key and description are captured by copy because this function's locals are gone
                // by the time the returned definition is used.
                return schema::Spec{.command = key,
                                    .description = description,
                                    .parameters = {{"task-id", "string", true, "Task ID"}},
                                    .output_schema = schema::TypeMap({{"task_id", "string"}, {"status", "string"}})};
              },
          .run = [action](const Run& run) { return RunBatch(run, action); }};
}

}  // namespace cmd
