// vorn data download --type web: the batch checks, then each file streamed
// into the local folder (src/transfer/web_download), then one result per file.
#include <ostream>

#include "client/client.h"
#include "cmd/data/download.h"
#include "codes/names.h"
#include "data/helpers.h"
#include "output/width.h"
#include "transfer/web_download.h"

namespace cmd {
namespace {

// The message and envelope exit code of a finished batch.
std::pair<std::string, int> Outcome(size_t succeeded, size_t total) {
  // total is the number of paths given, so a path that yields no result still counts against the
  // batch. With 3 paths, 2 successes give the partial-failure message and exit code 1, and 0
  // successes give the plain failure message with the same code.
  if (succeeded == total) return {"下载完成", 0};
  return {succeeded > 0 ? "部分文件下载失败" : "下载失败", 1};
}

jsonv::Value ResultPayload(const std::string& dir, const std::vector<transfer::WebFileResult>& results,
                           size_t total, size_t succeeded) {
  jsonv::Array files;
  files.reserve(results.size());
  for (const auto& r : results) files.push_back(r.ToJSON());
  jsonv::Object o = jsonv::Object::Map();
  o.set("status", "completed");
  o.set("type", "web");
  o.set("target", dir);
  o.set("total_count", jsonv::Value(static_cast<long long>(total)));
  o.set("success_count", jsonv::Value(static_cast<long long>(succeeded)));
  // Taken by subtraction, not by counting failed results, so the two counts add up to total_count
  // even if results is shorter. Both are size_t, so succeeded must not exceed total.
  o.set("failed_count", jsonv::Value(static_cast<long long>(total - succeeded)));
  o.set("files", jsonv::Value(std::move(files)));
  return jsonv::Value(std::move(o));
}

}  // namespace

RunResult DownloadWeb(const Run& run, const DownloadInput& in) {
  config::Config* cfg = run.ctx.config.get();
  client::Client& http = *run.ctx.client;
  transfer::WebBatch batch = transfer::CheckWebBatch(cfg, http, in.paths);
  // One rejected item stops the whole batch here, before the local folder is prepared or a
  // download starts.
  if (!batch.items.empty()) return EmitDownloadValidationFailed(run, "web", in.target, in.paths.size(), batch.items);

  auto dir = transfer::PrepareLocalDir(in.target);
  if (!dir) return tl::unexpected(Fail(codes::kSystemError, dir.error()));
  transfer::WebDownloadSettings settings{.dir = *dir, .stop = run.ctx.stop};
  std::tie(settings.zone, settings.project) = data::ZoneProjectFromCfg(cfg);
  if (run.ctx.debug) {
    // The lambda keeps run by reference, so settings must not outlive this call. The URL and local
    // path are sanitized before they reach the terminal, and the flush keeps the line from sitting
    // in a buffer during a long transfer.
    settings.on_start = [&run](const std::string& url, const std::string& local) {
      run.ctx.err() << text::SanitizeText("[debug] download " + url + " -> " + local, text::Keep::Line) << "\n";
      run.ctx.err().flush();
    };
  }
  const auto results = transfer::DownloadWebFiles(http, batch.files, settings);
  size_t succeeded = 0;
  for (const auto& r : results) succeeded += r.ok ? 1 : 0;
  const auto [message, exit_code] = Outcome(succeeded, in.paths.size());
  // Failed files do not turn into an error return: the per-file results are still emitted, and the
  // exit code alone carries the failure.
  return Emit(run, ResultPayload(*dir, results, in.paths.size(), succeeded),
              {output::WithExitCode(exit_code), output::WithMessage(message)});
}

}  // namespace cmd
