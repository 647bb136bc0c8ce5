#pragma once
// Downloads through the Raysync relay: the platform copies the files to a
// relay station (raysyncTransfer) and, for the files already there, writes
// the shell command that fetches them (getRaysyncDownloadCmd). vorn moves no
// file bytes and runs nothing; the command prints what these calls answer.
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "data/record.h"
#include "jsonv/value.h"

namespace config {
struct Config;
}
namespace client {
class Client;
}

namespace transfer {

inline constexpr const char* kRaysyncTransferPath = "/api/data/file/raysyncTransfer";
inline constexpr const char* kRaysyncCommandPath = "/api/data/file/getRaysyncDownloadCmd";

// One file of a relay transfer and where it stands.
struct RaysyncFileStatus {
  std::string path;
  std::string status;

  // On the relay: the status is exactly "transferred"; any other is pending.
  bool Ready() const { return status == "transferred"; }
  jsonv::Value ToJSON() const;  // {"path","status"}
};

struct RaysyncTransfer {
  std::string task_id;  // never empty
  std::vector<RaysyncFileStatus> files;
};

// POST raysyncTransfer with {projectId, zone, target, files: the records}
// (the current project and zone, the raw target), sent once. Errors: the
// client's, 99999 for an answer that cannot be read, 1221 without a task id.
tl::expected<RaysyncTransfer, codes::CliError> StartRaysyncTransfer(config::Config* cfg, client::Client& http,
                                                                    const std::vector<data::MetaQueryRecord>& records,
                                                                    const std::string& target);

struct RaysyncCommand {
  std::string command;       // never empty
  std::string command_type;  // "shell" when the answer names none
};

// POST getRaysyncDownloadCmd with {projectId, zone, target, task_id, files:
// the ready files}, sent once. Errors: the client's, 99999 for an answer
// that cannot be read, 1223 without a command.
tl::expected<RaysyncCommand, codes::CliError> RequestRaysyncCommand(config::Config* cfg, client::Client& http,
                                                                    const std::string& task_id,
                                                                    const std::string& target,
                                                                    const std::vector<RaysyncFileStatus>& ready);

}  // namespace transfer
