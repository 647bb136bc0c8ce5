/*
 * Turns ids and paths into file records, has the platform write a command line for them, and runs
 * it through the runner in the target folder. Download drives the steps in order and stops at the
 * first error: local checks, one lookup per entry, the command request, the run. The request and
 * its reading are free functions, usable without a Downloader.
 */
#include "transfer/tool_download.h"

#include <cerrno>
#include <cstring>

#include "client/client.h"
#include "codes/names.h"
#include "codes/try.h"
#include "data/flex.h"
#include "data/helpers.h"
#include "platform/child_process.h"
#include "platform/local_files.h"
#include "platform/path_lookup.h"
#include "jsonv/members.h"

namespace transfer {
namespace {

constexpr const char* kMetaQueryPath = "/api/data/file/meta/query";

// Builds an error whose details are a JSON map of texts; the pairs are moved out of the by-value
// list.
codes::CliError Coded(int code, std::vector<std::pair<std::string, std::string>> details) {
  jsonv::Object m = jsonv::Object::Map();
  for (auto& [k, v] : details) m.set(std::move(k), std::move(v));
  return codes::New(code, jsonv::Value(std::move(m)));
}

// A missing key leaves `out` as it was, so a record without dataType keeps the default 0 and
// counts as a file in Download. The key is put before the decoding text to tell which member
// failed.
tl::expected<void, std::string> ReadFlexInt(const jsonv::Object& o, std::string_view key, int64_t& out) {
  const jsonv::Value* v = o.find(key);
  if (v == nullptr) return {};
  data::FlexInt n;
  if (auto ok = data::FromJSON(*v, n); !ok) return tl::unexpected(std::string(key) + ": " + ok.error());
  out = n.value;
  return {};
}

// The entry's first character picks the member: "/a/b.txt" is sent as path "/a/b.txt", "123" as
// ids ["123"]. projectId goes out empty here whatever project is current.
jsonv::Value MetaQueryBody(const std::string& entry, const std::string& zone) {
  jsonv::Object body = jsonv::Object::Record();
  body.set("projectId", "");
  body.set("zone", zone);
  if (entry.starts_with('/')) {
    body.set("path", entry);
  } else {
    jsonv::Array ids;
    ids.push_back(jsonv::Value(entry));
    body.set("ids", jsonv::Value(std::move(ids)));
  }
  return jsonv::Value(std::move(body));
}

// The records of a meta/query answer's data ({"records": [...]}).
tl::expected<std::vector<FileMetaRecord>, std::string> ReadMetaRecords(const std::optional<jsonv::Value>& data) {
  // Missing data, like a missing list below, is an empty result and no decoding error; LookUp then
  // reports the entry as not found.
  if (!data || data->is_null()) return std::vector<FileMetaRecord>{};
  VORN_TRY_ASSIGN(const jsonv::Object* obj, jsonv::AsObject(*data, "data"));
  const jsonv::Value* list = obj->find("records");
  if (list == nullptr) return std::vector<FileMetaRecord>{};
  return jsonv::ReadList<FileMetaRecord>(*list, "records", "record", ReadFileMetaRecord);
}

}  // namespace

jsonv::Value FileMetaRecord::ToJSON() const {
  jsonv::Object o = jsonv::Object::Record();
  o.set("id", id);
  o.set("name", name);
  o.set("dataType", jsonv::Value(static_cast<long long>(data_type)));
  o.set("fileSize", jsonv::Value(static_cast<long long>(file_size)));
  o.set("createTime", create_time);
  o.set("creator", creator);
  o.set("path", path);
  return jsonv::Value(std::move(o));
}

// Stops at the first member that cannot be read, which leaves `r` partly filled; use it only on
// success.
tl::expected<void, std::string> ReadFileMetaRecord(const jsonv::Object& o, FileMetaRecord& r) {
  for (auto [key, field] : {std::pair{"id", &r.id}, {"name", &r.name}, {"createTime", &r.create_time},
                            {"creator", &r.creator}, {"path", &r.path}}) {
    VORN_TRY(jsonv::ReadText(o, key, *field));
  }
  VORN_TRY(ReadFlexInt(o, "dataType", r.data_type));
  return ReadFlexInt(o, "fileSize", r.file_size);
}

tl::expected<client::Response, codes::CliError> RequestToolCommand(config::Config* cfg, client::Client& http,
                                                                   jsonv::Array files) {
  client::Query query{{"env", {"cli"}}, {"system", {"web"}}};
  const std::string project = data::ZoneProjectFromCfg(cfg).second;
  // An empty project adds no projectId member at all, instead of one with an empty value.
  if (!project.empty()) query["projectId"] = {project};
  jsonv::Object body = jsonv::Object::Record();
  body.set("files", jsonv::Value(std::move(files)));
  return http.Do(client::WithModule({}, "data"), "GET", kToolsDownloadCmdsPath,
                 {client::WithQuery(std::move(query)), client::WithBody(jsonv::Value(std::move(body))),
                  client::WithDomain(), client::WithTimeout(std::chrono::milliseconds(0))});
}

tl::expected<std::string, std::string> ReadToolCommand(const client::Response& answer) {
  // No data gives an empty command, not an error, so the caller has to check for it as Download
  // does.
  if (!answer.Data || answer.Data->is_null()) return std::string();
  VORN_TRY_ASSIGN(const jsonv::Object* obj, jsonv::AsObject(*answer.Data, "data"));
  std::string cmd;
  std::string work_dir;  // read for its type only
  VORN_TRY(jsonv::ReadText(*obj, "cmd", cmd));
  VORN_TRY(jsonv::ReadText(*obj, "workDir", work_dir));
  return cmd;
}

// Makes sure the target is a folder. It does not tell whether the folder can be entered; Download
// checks that just before the run.
tl::expected<void, codes::CliError> Downloader::PrepareTarget(const std::string& target) const {
  auto info = platform::PathInfoOf(target);
  if (!info) {
    const int err = info.error();
    // Only a path that does not exist is created. Any other failure, such as a denied parent
    // folder, is reported, since creating could not be the answer to it.
    if (err != ENOENT) {
      return tl::unexpected(Coded(codes::kDownloadBadInput,
                                  {{"error", "access target directory: stat " + target + ": " + std::strerror(err)},
                                   {"target", target}}));
    }
    if (auto made = platform::MakeDirectories(target, 0755); !made) {
      return tl::unexpected(
          Coded(codes::kDownloadBadInput, {{"error", "create target directory: " + made.error()}, {"target", target}}));
    }
    return {};
  }
  if (!info->folder) {
    return tl::unexpected(
        Coded(codes::kDownloadBadInput, {{"error", "target is not a directory: " + target}, {"target", target}}));
  }
  return {};
}

// Returns at least one record or an error, so Download need not check for an empty result per
// entry. The records may all be directories, though.
tl::expected<std::vector<FileMetaRecord>, codes::CliError> Downloader::LookUp(const std::string& entry,
                                                                              const std::string& zone) const {
  VORN_TRY_ASSIGN(auto answer,
                  http_.Do(client::WithModule({}, "data"), "POST", kMetaQueryPath,
                           {client::WithBody(MetaQueryBody(entry, zone)), client::WithDomain(),
                            client::WithIdempotent(true), client::WithTimeout(std::chrono::milliseconds(0))}));
  auto records = ReadMetaRecords(answer.Data);
  if (!records) {
    return tl::unexpected(Coded(codes::kSystemError,
                                {{"error", "unmarshal meta/query for " + entry + ": " + records.error()}, {"id", entry}}));
  }
  if (records->empty()) {
    return tl::unexpected(Coded(codes::kSourceNotFound, {{"error", "file not found: " + entry}, {"source", entry}}));
  }
  return std::move(*records);
}

// The target and the tool are checked before any request, so a bad folder or a missing tool costs
// no network call. A folder created here stays when a later step fails. One entry that is not
// found ends the whole download before the command is requested.
tl::expected<void, codes::CliError> Downloader::Download(const std::vector<std::string>& entries,
                                                         const std::string& target, const ToolLineSink& on_line,
                                                         std::stop_token stop) {
  if (entries.empty()) return tl::unexpected(Coded(codes::kDownloadBadInput, {{"error", "no file IDs or paths specified"}}));
  VORN_TRY(PrepareTarget(target));
  if (!runner_.Available()) return tl::unexpected(DataRefusal("ossutil not available; install ossutil or configure its path"));

  const std::string zone = data::ZoneProjectFromCfg(cfg_).first;
  jsonv::Array files;
  for (const auto& entry : entries) {
    VORN_TRY_ASSIGN(const auto& records, LookUp(entry, zone));
    for (const auto& r : records) {
      // Directories are dropped without a message. Nothing removes duplicates: an entry given
      // twice puts its file in the list twice.
      if (r.data_type == 0) files.push_back(r.ToJSON());
    }
  }
  // Reached when each lookup found something but only directories, as for the single entry of a
  // folder.
  if (files.empty()) return tl::unexpected(Coded(codes::kSourceNotFound, {{"error", "no files found to download"}}));

  VORN_TRY_ASSIGN(auto answer, RequestToolCommand(cfg_, http_, std::move(files)));
  auto cmd = ReadToolCommand(answer);
  if (!cmd) return tl::unexpected(Coded(codes::kSystemError, {{"error", "unmarshal download cmd response: " + cmd.error()}}));
  if (cmd->empty()) return tl::unexpected(DataRefusal("server returned empty download command"));

  // PrepareTarget may have accepted an existing folder that this user cannot enter. Checking here
  // gives an error about the target instead of one from the tool's start.
  if (auto enter = platform::CheckEnterable(target); !enter) {
    return tl::unexpected(Coded(codes::kDownloadBadInput, {{"error", "change to target directory: " + enter.error()}}));
  }
  return runner_.Run(*cmd, target, on_line, stop);
}

}  // namespace transfer
