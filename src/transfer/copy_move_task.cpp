/*
 * Turns a copy or a move into one submitted server task. SubmitCopy and SubmitMove each fill a
 * TaskFlow with their codes, endpoint and a callback that checks the sources, and hand it to
 * SubmitTask, which runs the shared steps: target directory, sources, file count, one POST. A
 * failure in the first three ends the flow before the request goes out. A copy also needs a
 * CopyDestination, as ResolveCopyDestination makes it, whose project and zone go both into the
 * target lookup and into every request row.
 */
#include "transfer/copy_move_task.h"

#include <functional>

#include "client/client.h"
#include "codes/names.h"
#include "codes/try.h"
#include "data/helpers.h"
#include "data/lookup.h"
#include "data/transfer_count.h"

namespace transfer {
namespace {

// The sources checked against the target directory: how many passed, the
// failures, and the request body of a task over them.
struct CheckedSources {
  size_t passed = 0;
  std::vector<CheckFailure> failed;
  // Built even when some sources failed; SubmitTask then drops it unsent.
  jsonv::Value body;
};

// What a copy and a move differ in.
struct TaskFlow {
  std::string_view op;  // "copy", "move"
  // Also the code for a target that exists but is no directory, as CheckTargetDirectory has one
  // code for both.
  int target_missing = 0;
  int target_denied = 0;
  int count_limit = 0;
  // Serves twice: for a file count that cannot be had and for a failed request.
  int submit_failed = 0;
  std::string project{};       // where the target directory is looked up ("": current)
  std::string zone{};          // likewise
  std::string target_project{};  // of a single source's error; "" leaves it out
  const char* api_path = "";
  const char* task_prefix = "";
  // Called once, after the target directory is found, because the request carries that directory's
  // ID.
  std::function<CheckedSources(const data::MetaQueryRecord& target_dir)> check_sources{};
};

tl::expected<TransferTask, codes::CliError> SubmitTask(config::Config* cfg, client::Client& http,
                                                       const std::vector<std::string>& paths,
                                                       const std::string& target, const TaskFlow& flow) {
  TransferTask task;
  // Ends the flow after a failed check. With one path, the first failure's code becomes the CLI
  // error, which names both source and target. Otherwise the failures go back inside a successful
  // result, so a caller has to look at failed before using answer. The list must not be empty,
  // since front() is taken from it.
  auto checks_failed = [&](size_t passed, std::vector<CheckFailure> failed) -> tl::expected<TransferTask, codes::CliError> {
    if (paths.size() == 1) {
      return tl::unexpected(
          RaiseSingleTransferError(flow.op, paths[0], target, flow.target_project, failed.front().code));
    }
    task.passed = passed;
    task.failed = std::move(failed);
    return task;
  };

  auto target_dir =
      CheckTargetDirectory(cfg, http, target, flow.target_missing, flow.target_denied, flow.project, flow.zone);
  // A failed target is listed alone with no source passed, and the sources are not looked up.
  if (!target_dir) return checks_failed(0, {{target, target_dir.error().CliCode()}});
  CheckedSources sources = flow.check_sources(*target_dir);
  // All or nothing: with three sources and one failure, the result says two passed, lists the one,
  // and nothing is submitted.
  if (!sources.failed.empty()) return checks_failed(sources.passed, std::move(sources.failed));

  // From here on an error is returned as it is, even for several paths, and does not go into the
  // failed list.
  VORN_TRY_ASSIGN(const int64_t count, CountWithinCap(cfg, http, paths, flow.count_limit, flow.submit_failed));
  auto resp = http.Do(client::WithModule({}, "data"), "POST", flow.api_path,
                      {client::WithBody(std::move(sources.body)), client::WithDomain()});
  if (!resp) return tl::unexpected(codes::New(flow.submit_failed, codes::ErrorDetail(resp.error().Error())));
  task.answer = ReadTaskAnswer(resp->Data, flow.task_prefix, count);
  return task;
}

}  // namespace

tl::expected<CopyDestination, codes::CliError> ResolveCopyDestination(config::Config* cfg, client::Client& http,
                                                                      const std::string& given_project,
                                                                      const std::string& given_zone) {
  auto [cur_zone, cur_project] = data::ZoneProjectFromCfg(cfg);
  CopyDestination d;
  d.display = given_project.empty() ? "CURRENT_PROJECT" : given_project;
  // Naming the current project counts the same as naming none, though display still shows the name
  // as given.
  const bool inner = given_project.empty() || given_project == cur_project;
  d.project = inner ? cur_project : given_project;
  d.scope = inner ? "project_inner" : "cross_project";
  // A given zone wins and spares the lookup of the other project's zone.
  if (!given_zone.empty()) {
    d.zone = given_zone;
  } else if (inner) {
    d.zone = cur_zone;
  } else {
    VORN_TRY_ASSIGN(d.zone, data::GetProjectZone(cfg, http, d.project, cur_zone, codes::kCopyProjectNotFound));
  }
  // Only a copy to another project can become cross_region. With the current zone z1, project P2
  // in z2 must first pass the availability check and then gets cross_region, while P2 in z1 stays
  // cross_project. A copy within the project keeps project_inner whatever zone was given.
  if (!inner && d.zone != cur_zone) {
    VORN_TRY(data::AssertCrossRegionCopyAvailable());
    d.scope = "cross_region";
  }
  return d;
}

tl::expected<TransferTask, codes::CliError> SubmitCopy(config::Config* cfg, client::Client& http,
                                                       const std::vector<std::string>& paths,
                                                       const std::string& target, const CopyDestination& dest) {
  // Plain names, not a structured binding: the lambda below captures them.
  const auto current = data::ZoneProjectFromCfg(cfg);
  const std::string& cur_zone = current.first;
  const std::string& cur_project = current.second;
  TaskFlow flow{.op = "copy",
                .target_missing = codes::kCopyTargetNotFound,
                .target_denied = codes::kCopyTargetDenied,
                .count_limit = codes::kCopyCountLimit,
                .submit_failed = codes::kCopySubmitFailed,
                .project = dest.project,
                .zone = dest.zone,
                .target_project = dest.display,
                .api_path = kCopyPath,
                .task_prefix = "file-copy"};
  // The captured references last long enough because SubmitTask calls this before SubmitCopy
  // returns, and flow is not kept.
  flow.check_sources = [&](const data::MetaQueryRecord& target_dir) {
    jsonv::Object batch;
    batch.set("targetProjectId", dest.project);
    batch.set("targetMenuId", target_dir.ID);
    batch.set("srcProjectId", cur_project);
    batch.set("targetZone", dest.zone);
    batch.set("sourceZone", cur_zone);
    CopySources sources = CollectCopySources(cfg, http, paths, batch);
    return CheckedSources{sources.validated.size(), std::move(sources.failed), jsonv::Value(std::move(sources.rows))};
  };
  return SubmitTask(cfg, http, paths, target, flow);
}

tl::expected<TransferTask, codes::CliError> SubmitMove(config::Config* cfg, client::Client& http,
                                                       const std::vector<std::string>& paths,
                                                       const std::string& target) {
  const std::string project = data::ZoneProjectFromCfg(cfg).second;
  // Cut once here so that the self-move test and the request's targetFolderPath see the same text.
  // SubmitTask still gets the target as given, which is what error details show.
  const std::string target_path = CutTrailingSlash(target);
  // The project, zone and target_project stay empty, so the target is looked up in the current
  // project and a single source's error carries no target_project.
  TaskFlow flow{.op = "move",
                .target_missing = codes::kMoveTargetNotFound,
                .target_denied = codes::kMoveTargetDenied,
                .count_limit = codes::kMoveCountLimit,
                .submit_failed = codes::kMoveSubmitFailed,
                .api_path = kMovePath,
                .task_prefix = "file-move"};
  flow.check_sources = [&](const data::MetaQueryRecord& target_dir) {
    MoveSources sources = CollectMoveSources(cfg, http, paths, target_path);
    jsonv::Value body = MoveRequest(project, target_dir, target_path, sources.recs);
    return CheckedSources{sources.validated.size(), std::move(sources.failed), std::move(body)};
  };
  return SubmitTask(cfg, http, paths, target, flow);
}

codes::CliError RaiseSingleTransferError(std::string_view op, const std::string& path, const std::string& target,
                                         const std::string& target_project, int code) {
  jsonv::Object details;
  details.set("path", path);
  details.set("target", target);
  if (!target_project.empty()) details.set("target_project", target_project);
  // The fallback for a code of 0. Any op other than "move" takes the copy's code.
  const int batch_failed = op == "move" ? codes::kMoveRefused : codes::kCopyRefused;
  return codes::New(code != 0 ? code : batch_failed, jsonv::Value(std::move(details)));
}

tl::expected<int64_t, codes::CliError> CountWithinCap(config::Config* cfg, client::Client& http,
                                                      const std::vector<std::string>& paths, int limit_code,
                                                      int fail_code) {
  VORN_TRY_ASSIGN(const int64_t count, data::CountTransferFiles(cfg, http, paths, fail_code));
  // The cap itself is allowed: a count equal to it passes and one more fails with limit_code.
  if (count > data::kMaxTransferFileCount) {
    return tl::unexpected(codes::New(limit_code, codes::ErrorDetail("file count " + std::to_string(count) +
                                                                    " exceeds limit " +
                                                                    std::to_string(data::kMaxTransferFileCount))));
  }
  return count;
}

}  // namespace transfer
