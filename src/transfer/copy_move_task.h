#pragma once
// Submitting a copy or a move task: the destination of a copy, the checks of
// the target directory and every source, the file count held to the cap and
// the one request. Both run one flow; what differs (codes, where the target
// is looked up, the request) is the operation's own. Nothing here prints.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "transfer/copy_move.h"
#include "transfer/task_answer.h"

namespace config {
struct Config;
}
namespace client {
class Client;
}

namespace transfer {

inline constexpr int kCopyBatchFailed = 10601;
inline constexpr int kMoveBatchFailed = 10701;

// Where a copy goes: the project and zone of the target and the scope.
struct CopyDestination {
  std::string project;
  std::string zone;
  std::string scope;    // project_inner, cross_project, cross_region
  std::string display;  // the target project as shown: given, else CURRENT_PROJECT
};

// The destination of a copy from the given target project and zone (either
// may be empty). No project, or the current one, copies within the project
// (in the given zone, else the current one); another project copies across
// projects, into the given zone or else the project's own (looked up, 10606
// when it cannot be had), and across regions when that zone is not the
// current one (10610 when cross-region copies are switched off).
tl::expected<CopyDestination, codes::CliError> ResolveCopyDestination(config::Config* cfg, client::Client& http,
                                                                      const std::string& given_project,
                                                                      const std::string& given_zone);

// A submitted task, or the checks that failed for several sources (then
// nothing was submitted).
struct TransferTask {
  size_t passed = 0;                  // the sources that passed, when checks failed
  std::vector<CheckFailure> failed;   // a failed target alone, else the failed sources in order
  TaskAnswer answer;                  // when no check failed
};

// The copy of `paths` into `target` at the destination: the target directory
// (missing 10613, not writable 10605), the sources (CollectCopySources), the
// file count (above the cap 10607, not to be had 10608) and the request
// (failed: 10608 with the cause's text). A failed check of the one source is
// its error (RaiseSingleTransferError); of several, the result lists them.
tl::expected<TransferTask, codes::CliError> SubmitCopy(config::Config* cfg, client::Client& http,
                                                       const std::vector<std::string>& paths,
                                                       const std::string& target, const CopyDestination& dest);

// The move of `paths` into `target` within the current project, with the
// move's codes (target missing 10706, not writable 10705, sources as
// CollectMoveSources, above the cap 10707, count or request failed 10708).
tl::expected<TransferTask, codes::CliError> SubmitMove(config::Config* cfg, client::Client& http,
                                                       const std::vector<std::string>& paths,
                                                       const std::string& target);

// The CLI error of a failed check of the one source: `code` (else 10601 or
// 10701 by op, "copy" or "move") with {path, target, target_project when
// given}.
codes::CliError RaiseSingleTransferError(std::string_view op, const std::string& path, const std::string& target,
                                         const std::string& target_project, int code);

// The count of files under the paths, held to the cap: above it, limit_code
// "file count N exceeds limit 10000"; a count that cannot be had, fail_code.
tl::expected<int64_t, codes::CliError> CountWithinCap(config::Config* cfg, client::Client& http,
                                                      const std::vector<std::string>& paths, int limit_code,
                                                      int fail_code);

}  // namespace transfer
