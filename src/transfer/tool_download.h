#pragma once
// Downloads through a transfer tool on the user's machine. The platform
// writes the tool's command line for a list of file records
// (getToolsDownloadCmds); for `ossutil` vorn runs that line in the target
// folder (Downloader), for the other tools the command prints it.
//
//   transfer::Ossutil tool(configured);
//   transfer::Downloader d(cfg, http, tool);
//   auto ok = d.Download(entries, target, [&](std::string_view line) { ... }, stop);
#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "client/response.h"
#include "codes/cli_error.h"
#include "jsonv/value.h"
#include "transfer/ossutil.h"

namespace config {
struct Config;
}
namespace client {
class Client;
}

namespace transfer {

inline constexpr const char* kToolsDownloadCmdsPath = "/api/data/file/getToolsDownloadCmds";

// The part of a file record the platform needs to write a tool command.
struct FileMetaRecord {
  std::string id;
  std::string name;
  int64_t data_type = 0;  // 0 a file, 1 a directory
  int64_t file_size = 0;
  std::string create_time;
  std::string creator;
  std::string path;

  // {"id","name","dataType","fileSize","createTime","creator","path"}, in that order.
  jsonv::Value ToJSON() const;
};

// Reads one record of a meta/query answer (unknown members dropped): the five texts must be texts (or
// null); dataType and fileSize may be numbers or numbers written as text.
tl::expected<void, std::string> ReadFileMetaRecord(const jsonv::Object& o, FileMetaRecord& r);

// GET getToolsDownloadCmds with env=cli, system=web and projectId (only when
// a project is current), the body {"files": files}, the domain headers, no
// time limit, sent once. The client's error is returned as it is.
tl::expected<client::Response, codes::CliError> RequestToolCommand(config::Config* cfg, client::Client& http,
                                                                   jsonv::Array files);

// The command line of a getToolsDownloadCmds answer (`cmd`; `workDir` is not
// used); empty when the answer holds none. The error is the decoding text.
tl::expected<std::string, std::string> ReadToolCommand(const client::Response& answer);

class Downloader {
 public:
  // `cfg` may be null: the zone and the project are then empty.
  Downloader(config::Config* cfg, client::Client& http, OssutilRunner& runner)
      : cfg_(cfg), http_(http), runner_(runner) {}

  // Looks each entry up (one beginning "/" is a path, any other an id), asks
  // the platform for the command line of the files found (directories are
  // left out) and runs it in `target`, which is created when missing. The
  // tool's lines go to `on_line`. Errors: 10101 for the entries and the
  // target, 10099 for an unavailable tool, an empty command and the run,
  // 10001 for entries without files, 99999 for answers that cannot be read,
  // and the client's errors.
  tl::expected<void, codes::CliError> Download(const std::vector<std::string>& entries, const std::string& target,
                                               const ToolLineSink& on_line, std::stop_token stop = {});

 private:
  tl::expected<void, codes::CliError> PrepareTarget(const std::string& target) const;
  tl::expected<std::vector<FileMetaRecord>, codes::CliError> LookUp(const std::string& entry,
                                                                    const std::string& zone) const;

  config::Config* cfg_;
  client::Client& http_;
  OssutilRunner& runner_;
};

}  // namespace transfer
