#pragma once
// What the modes of `vorn data upload` share: their inputs, the target rule
// and the three result envelopes (success, validation failure of the cluster
// modes, partial failure of the local-file modes).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/command.h"
#include "transfer/upload_rows.h"

namespace cmd {

// The inputs every mode reads from the merged flags and --json.
struct UploadInput {
  std::string path;
  std::string target;               // may be empty
  std::vector<jsonv::Object> rows;  // the objects of `rows`, other mode only
};

RunResult RunUploadWeb(const Run& run, const UploadInput& in);
RunResult RunUploadOSS(const Run& run, const UploadInput& in);
RunResult RunUploadOther(const Run& run, const UploadInput& in);
RunResult RunUploadBatchImport(const Run& run, const UploadInput& in);

// The comma-separated list of `path`, pieces trimmed, empty ones dropped.
std::vector<std::string> SplitUploadPaths(const std::string& path);

// The target of a mode: the given one, else the current data directory, else
// "/Files"; it must begin with "/Files" (else 10003 with error and target).
tl::expected<std::string, codes::CliError> UploadTarget(const Run& run, const std::string& given);

// One file of a local-file upload's result.
struct UploadedFile {
  std::string file_name;
  bool flag = false;  // it arrived
};

// The success envelope: {status "completed", cluster_mode, target,
// total_count, items}, exit code 0, the mode's message; in NDJSON one line
// per item.
RunResult EmitSyncUploadSuccess(const Run& run, std::string_view mode, const std::string& target, jsonv::Array items,
                                const std::string& message);

// The validation-failure envelope of the cluster modes: exit code 2 and the
// error of the single item's code ("文件上传失败") or 10018 ("批量上传失败"),
// with the row's Chinese texts (the other mode's own) in both languages.
// `extra` members are added to the payload last.
RunResult EmitUploadValidationFailed(const Run& run, std::string_view mode, const std::string& target,
                                     const std::vector<transfer::UploadFailedItem>& failed, int64_t total,
                                     int64_t passed, const jsonv::Object& extra = {});

// A local-file upload's outcome: the success envelope when every file
// arrived, else {status "failed", ...} with exit code 1, "N个文件上传失败!"
// and no error. The process ends 0 either way.
RunResult EmitLocalUploadResult(const Run& run, std::string_view mode, const std::string& target,
                                const std::vector<UploadedFile>& files);

}  // namespace cmd
