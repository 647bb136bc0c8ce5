#pragma once
// What `vorn data download` hands its method handlers, and the envelope of a
// rejected batch that every method that checks its paths writes.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/command.h"
#include "transfer/download_check.h"

namespace cmd {

// The checked inputs of one download.
struct DownloadInput {
  std::string type{};                // one of the seven methods
  std::vector<std::string> paths{};  // 1 to 10000, trimmed, as listed
  std::string target{};              // raw, untrimmed
  std::string mode{};                // --download-mode, "command" when empty
};

// The method handlers the command dispatches to; each returns the emitter's
// result or a CLI error.
RunResult DownloadWeb(const Run& run, const DownloadInput& in);
RunResult DownloadRaysync(const Run& run, const DownloadInput& in);
RunResult DownloadViaTool(const Run& run, const DownloadInput& in);  // ossutil, tosutil, obsutil, aws
RunResult DownloadMount(const Run& run, const DownloadInput& in);

// The validation-failure envelope of a rejected batch: exit code 1, error
// 1214, message "提交批次下载任务失败". The process still ends with 0 once it
// is written.
RunResult EmitDownloadValidationFailed(const Run& run, std::string_view method, const std::string& raw_target,
                                       size_t total, const std::vector<transfer::DownloadItem>& items);

}  // namespace cmd
