/*
 * Holds the steps that the copy and move commands have in common, from reading input to building
 * what they print. ReadTransferInput merges flags with JSON and yields resolved source paths and a
 * checked target. The command then submits its task and takes one of two ways: check failures
 * become FailedItem values and go out through EmitTransferValidationFailed, while an accepted task
 * is described by TaskPayload for the envelope and by TaskRecords for the record lines. No state
 * is kept between calls; everything travels in arguments and return values.
 */
#include "cmd/data/transfer.h"

#include "cmd/input.h"
#include "codes/try.h"
#include "config/config.h"
#include "data/path.h"
#include "data/path_list.h"

namespace cmd {

// The verb is placed in the middle of the description, so it has to be a bare form such as "move".
FlagDef TransferPathDef(const std::string& verb) {
  return {.name = "path",
          .shorthand = "p",
          .help = "Source object path, multiple separated by commas; for JSON batch use row[].file_path",
          .description = "Path of the file or folder to " + verb + ", multiple separated by commas"};
}

// Rows can be given in JSON input alone, so the entry appears among the schema parameters and not
// as a flag.
FlagDef TransferRowDef() {
  return {.name = "row",
          .shown = Shown::ParameterOnly,
          .type = "array",
          .description = "Data row list for JSON input; each row must contain file_path"};
}

namespace {

// Any op other than "move" gets the copy code, so a new operation needs its own case here and for
// the message in EmitTransferValidationFailed.
int TopCode(std::string_view op) { return op == "move" ? codes::kMoveRefused : codes::kCopyRefused; }

jsonv::Object Stage(const char* stage) {
  jsonv::Object o;
  o.set("stage", stage);
  return o;
}

}  // namespace

jsonv::Value FailedItem::ToJSON() const {
  jsonv::Object o = jsonv::Object::Record();
  o.set("path", path);
  o.set("business_code", business_code);
  o.set("message", message);
  o.set("hint", hint);
  return jsonv::Value(std::move(o));
}

FailedItem NewFailedItem(std::string path, int code) {
  // A code missing from the table still gives a usable item: the code is kept, and a general
  // message and hint stand in for the missing texts.
  const codes::Entry* row = codes::FindByCliCode(code);
  return {std::move(path), code, row ? row->msg_zh : "操作失败", row ? row->hint_zh : "请稍后重试"};
}

std::vector<FailedItem> FailedItemsOf(const std::vector<transfer::CheckFailure>& failures) {
  std::vector<FailedItem> out;
  out.reserve(failures.size());
  for (const auto& f : failures) out.push_back(NewFailedItem(f.path, f.code));
  return out;
}

// The order of keys is their priority. Missing, non-string and empty values are passed over: for
// keys a and b, {"a": "", "b": "x"} gives "x". An empty result means that no key held text.
std::string FirstText(const jsonv::Object& merged, std::initializer_list<const char*> keys) {
  for (const char* k : keys) {
    const jsonv::Value* v = merged.find(k);
    if (v && v->is_string() && !v->as_string().empty()) return v->as_string();
  }
  return "";
}

// Merges first, then resolves the paths, then checks the target, so a call with both a bad path
// and a bad target reports the path. The caller supplies the error codes, which lets copy and move
// answer with their own.
tl::expected<TransferInput, codes::CliError> ReadTransferInput(const Run& run,
                                                               const std::vector<std::string>& flags,
                                                               const std::string& batch_hint, int path_array_code,
                                                               int target_code) {
  params::FlagValues values;
  for (const auto& f : flags) PutFlag(values, run.command, f);
  TransferInput in;
  VORN_TRY_ASSIGN(in.merged, MergeInput(run.command, values));
  const config::Config* cfg = run.ctx.config.get();
  // Relative source paths are resolved against this directory. Without a config, CurrentDataDir is
  // asked with an empty string.
  const std::string cwd = data::CurrentDataDir(cfg ? cfg->DataCwd : std::string());
  // The resolver gets the raw --path text as well as the merged input, so it can tell a path typed
  // as a flag from one that came in through JSON.
  VORN_TRY_ASSIGN(in.paths, data::ResolveCopyMovePaths(run.command.GetString("path"), in.merged, cwd, batch_hint,
                                                       path_array_code));
  in.target = FirstText(in.merged, {"target"});
  // A missing target is an empty string by now and goes through the same check as a wrong one; the
  // details repeat the value received.
  if (!transfer::TargetUnderFiles(in.target)) {
    jsonv::Object details;
    details.set("error", "target must start with /Files");
    details.set("target", in.target);
    return tl::unexpected(codes::New(target_code, jsonv::Value(std::move(details))));
  }
  return in;
}

// Builds one record per source path, in input order, so a reader sees the paths that passed next
// to the ones that failed.
std::vector<output::RecordLine> ValidationRecords(const std::vector<std::string>& paths, const std::string& target,
                                                  const std::vector<FailedItem>& failed) {
  std::vector<output::RecordLine> lines;
  for (size_t i = 0; i < paths.size(); ++i) {
    jsonv::Object rec;
    // Ids count from 1: the path at index 0 becomes "item-1".
    rec.set("id", "item-" + std::to_string(i + 1));
    rec.set("path", paths[i]);
    rec.set("details", Stage("object_validation"));
    output::RecordLine line;
    const FailedItem* item = nullptr;
    // Failures are matched by exact path text, so they must be spelled as in paths; an unmatched
    // path is shown as passed. The first match wins, and a path listed twice gets the same failure
    // both times.
    for (const auto& f : failed) {
      if (f.path == paths[i]) {
        item = &f;
        break;
      }
    }
    if (item) {
      rec.set("status", "failed");
      rec.set("target", target);
      // The record's exit code and error info derive from this item's own code, while the envelope
      // uses the general code of the operation.
      codes::CliError err = codes::New(item->business_code);
      line.exit_code = err.ExitCode();
      line.message = item->message;
      line.error = output::BuildErrorInfo(err, "en");
    } else {
      rec.set("status", "check_passed");
    }
    line.data = jsonv::Value(std::move(rec));
    lines.push_back(std::move(line));
  }
  return lines;
}

// Reports a batch that was refused before a task existed. The counts are taken as given: for 3
// paths with 1 failure the caller has to pass passed = 2, as nothing here recomputes it.
RunResult EmitTransferValidationFailed(const Run& run, const ValidationFailure& f) {
  const int top = TopCode(f.op);
  jsonv::Array items;
  for (const auto& item : f.failed) items.push_back(item.ToJSON());
  jsonv::Object payload;
  payload.set("status", "validation_failed");
  payload.set("target", f.target);
  payload.set("total_count", static_cast<long long>(f.paths.size()));
  payload.set("passed_count", static_cast<long long>(f.passed));
  payload.set("failed_count", static_cast<long long>(f.failed.size()));
  payload.set("failed_items", jsonv::Value(std::move(items)));
  // These two keys appear just when they are filled; a move leaves both empty, so its payload has
  // neither.
  if (!f.target_project.empty()) payload.set("target_project", f.target_project);
  if (!f.copy_scope.empty()) payload.set("copy_scope", f.copy_scope);

  const codes::Entry* row = codes::FindByCliCode(top);
  // The table's message is also attached as the error detail, with a general text if the code has
  // no entry.
  codes::CliError err = codes::New(top, codes::ErrorDetail(row ? row->msg_zh : "操作失败"));
  const char* message =
      f.op == "move" ? "failed to submit batch file move task" : "failed to submit batch file copy task";
  return Emit(run, jsonv::Value(std::move(payload)),
              {output::WithExitCode(2), output::WithMessage(message), output::WithError(std::move(err)),
               output::WithRecords(ValidationRecords(f.paths, f.target, f.failed)),
               output::WithSummary(static_cast<int64_t>(f.paths.size()), static_cast<int64_t>(f.passed),
                                   static_cast<int64_t>(f.failed.size()))});
}

// The status is written without a check, so call this for paths that have already passed
// validation.
jsonv::Array ValidatedItems(const std::vector<std::string>& paths) {
  jsonv::Array out;
  for (const auto& p : paths) {
    jsonv::Object o;
    o.set("path", p);
    o.set("status", "validated");
    out.emplace_back(std::move(o));
  }
  return out;
}

// Gives one record per path and a last one for the task: 2 paths produce 3 lines. Readers of the
// stream can thus find the task id in the final record.
std::vector<output::RecordLine> TaskRecords(const std::vector<std::string>& paths, std::string_view source_status,
                                            const std::string& task_id, jsonv::Object task_details) {
  std::vector<output::RecordLine> lines;
  for (const auto& p : paths) {
    jsonv::Object rec;
    rec.set("path", p);
    rec.set("status", source_status);
    rec.set("details", Stage("object_validation"));
    output::RecordLine line;
    line.data = jsonv::Value(std::move(rec));
    lines.push_back(std::move(line));
  }
  jsonv::Object task;
  task.set("id", task_id);
  task.set("status", "running");
  // Set after the caller's details are taken over, so this stage replaces one the caller may have
  // put in.
  task_details.set("stage", "task_submitted");
  task.set("details", jsonv::Value(std::move(task_details)));
  output::RecordLine line;
  line.data = jsonv::Value(std::move(task));
  lines.push_back(std::move(line));
  return lines;
}

// paths must hold at least one entry, because the single form below reads paths.front().
jsonv::Object TaskPayload(const transfer::TaskAnswer& answer, const std::vector<std::string>& paths,
                          const std::string& target, const std::string& record_hint) {
  // The first test guards the dereference: renamed_items may be unset, and an unset or empty list
  // both count as no renames.
  const bool renamed = answer.renamed_items && !answer.renamed_items->empty();
  jsonv::Object p;
  p.set("task_id", answer.task_id);
  p.set("status", "running");
  p.set("target", target);
  p.set("total_count", static_cast<long long>(answer.total_count));
  // Either sign is enough: a non-empty rename list makes this true even if the answer's own flag
  // is false.
  p.set("auto_renamed", answer.auto_renamed || renamed);
  p.set("operation_record_hint", record_hint);
  // The shape depends on the number of paths: two or more give an "items" array with a status per
  // path, a single one gives a plain "path" string.
  if (paths.size() > 1) {
    p.set("items", jsonv::Value(ValidatedItems(paths)));
  } else {
    p.set("path", paths.front());
  }
  if (renamed) p.set("renamed_items", jsonv::Value(*answer.renamed_items));
  return p;
}

}  // namespace cmd
