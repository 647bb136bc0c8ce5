// The web upload: local files sent to the platform in one multipart request.
#include "client/client.h"
#include "client/form_stream.h"
#include "codes/names.h"
#include "codes/try.h"
#include "jsonv/members.h"
#include "data/helpers.h"
#include "data/lookup.h"
#include "transfer/random_hex.h"
#include "transfer/uploader.h"

namespace transfer {
namespace {

using jsonv::Mismatch;

}  // namespace

// Turns the answer's data into counts and a list of files. Missing or null data gives the initial
// result instead of an error, while a value of the wrong kind ends the reading with a message that
// names its key. For example, a list with one entry flagged true and one flagged false, plus a
// `faildMap` with one key, gives 1 success, 2 failures and 3 files.
tl::expected<WebUploadResult, std::string> ReadWebUploadAnswer(const std::optional<jsonv::Value>& data) {
  WebUploadResult out;
  if (!data || data->is_null()) return out;
  if (!data->is_object()) return tl::unexpected(jsonv::MismatchInto(*data, "the upload answer"));
  const jsonv::Value* list = data->get("uploadDataList");
  if (list && !list->is_null()) {
    if (!list->is_array()) return tl::unexpected(Mismatch(*list, "uploadDataList", "array"));
    for (const auto& entry : list->as_array()) {
      WebUploadFile file;
      // A null entry is still counted and listed, with the flag and name a new WebUploadFile
      // starts with.
      if (entry.is_object()) {
        if (const jsonv::Value* flag = entry.get("flag"); flag && !flag->is_null()) {
          if (!flag->is_bool()) return tl::unexpected(Mismatch(*flag, "uploadDataList.flag", "bool"));
          file.flag = flag->as_bool();
        }
        if (const jsonv::Value* name = entry.get("fileName"); name && !name->is_null()) {
          if (!name->is_string()) return tl::unexpected(Mismatch(*name, "uploadDataList.fileName", "string"));
          file.file_name = name->as_string();
        }
      } else if (!entry.is_null()) {
        return tl::unexpected(Mismatch(entry, "uploadDataList", "object"));
      }
      ++(file.flag ? out.success_count : out.failed_count);
      out.files.push_back(std::move(file));
    }
  }
  const jsonv::Value* refused = data->get("faildMap");
  if (refused && !refused->is_null()) {
    if (!refused->is_object()) return tl::unexpected(Mismatch(*refused, "faildMap", "object"));
    // Just the keys matter here: each one becomes a failed file of that name, whatever its value.
    // A name that is also in `uploadDataList` is listed and counted a second time.
    for (const auto& member : refused->as_object().members()) {
      ++out.failed_count;
      out.files.push_back({false, member.first});
    }
  }
  return out;
}

// The target folder is looked up and every source checked before the POST, so one bad path among
// several ends the upload before any file is sent.
tl::expected<WebUploadResult, codes::CliError> Uploader::UploadWeb(const std::vector<std::string>& src_paths,
                                                                   const std::string& target_dir) {
  if (src_paths.empty()) return tl::unexpected(codes::New(codes::kSourceNotFound, codes::ErrorDetail("no source files given")));
  VORN_TRY_ASSIGN(auto dir,
                  data::LookupDirectoryByPathInProject(cfg_, http_, target_dir, codes::kUploadFolderRefused, "", ""));
  auto [zone, project] = data::ZoneProjectFromCfg(cfg_);
  const std::string task_id = RandomHex(16);
  std::vector<LocalSource> sources;
  for (const auto& path : src_paths) {
    VORN_TRY_ASSIGN(auto source, CheckLocalSource(path, "directory upload not supported by web mode: "));
    sources.push_back(std::move(source));
  }

  // The values are matched to the fields by position, and several are plain strings, so a swapped
  // pair would still compile.
  auto form = BuildWebUploadForm({project, dir.ID, target_dir, task_id, zone}, sources);
  // The body is read once, as it is sent: never retried, no length given
  // (chunked), and no time limit however large the files are.
  VORN_TRY_ASSIGN(auto resp, http_.Do(client::WithModule({}, "data"), "POST", kWebUploadPath,
                                      {client::WithRawBody(form->ContentType(), form->Reader()), client::WithDomain(),
                                       client::WithTimeout(std::chrono::milliseconds(0))}));
  auto result = ReadWebUploadAnswer(resp.Data);
  // The request itself has succeeded at this point; the error says that its answer could not be
  // read.
  if (!result) {
    return tl::unexpected(codes::New(codes::kSystemError, codes::ErrorDetail("unmarshal upload response: " + result.error())));
  }
  // Files the server refused do not make this an error, so a caller has to look at `failed_count`.
  return std::move(*result);
}

}  // namespace transfer
