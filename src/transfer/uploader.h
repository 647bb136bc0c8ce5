#pragma once
// Uploads of local files into a directory of the current project's data
// tree. A command makes one Uploader over its configuration and platform
// client and calls one upload:
//
//   transfer::Uploader up(cfg, http);
//   auto r = up.UploadWeb({"./a.txt", "./b.txt"}, "/Files/RawData");
//   if (!r) ... r.error() (a CLI error) ...
//   for (const auto& f : r->files) ... f.file_name, f.flag ...
//
// The web upload (web_upload.cpp) sends every file in one multipart request
// whose body a thread of its own streams through a pipe; the object-store
// upload (oss_upload.cpp) writes them straight into the cloud's object store
// with temporary credentials and registers them afterwards. Both take the
// local paths in the user's order and the target directory without a
// trailing "/", check every source with CheckLocalSource before anything is
// written, and name each file by its base name.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "client/transport.h"
#include "codes/cli_error.h"
#include "jsonv/value.h"
#include "transfer/object_store.h"

namespace config {
struct Config;
}
namespace client {
class Client;
class FormStream;
}  // namespace client

namespace transfer {

inline constexpr const char* kWebUploadPath = "/api/data/file/upload/local/other";
// The longest base name an upload takes, in bytes of UTF-8.
inline constexpr size_t kMaxUploadNameBytes = 150;

// One file of a web upload's answer: stored (flag) or refused.
struct WebUploadFile {
  bool flag = false;
  std::string file_name;
};

struct WebUploadResult {
  int64_t success_count = 0;
  int64_t failed_count = 0;
  std::vector<WebUploadFile> files;  // the stored and refused files, in the answer's order
};

// One file of an object-store upload: written (flag) or not.
struct OssUploadFile {
  std::string file_name;
  bool flag = false;
  int64_t size = 0;
  std::string oss_path;  // where it was written; empty when it was not
};

struct OssUploadResult {
  int64_t success_count = 0;
  int64_t failed_count = 0;
  std::vector<OssUploadFile> files;  // in the order of the sources
};

// What the object-store upload needs besides the platform: where its
// progress lines go (none when empty) and how it makes the store's client
// (NewTosClient when empty).
struct OssHooks {
  std::function<void(const std::string& line)> progress;
  StoreFactory store_factory;
};

class Uploader {
 public:
  // `cfg` may be null: no current project and no zone then.
  Uploader(config::Config* cfg, client::Client& http, OssHooks hooks = {})
      : cfg_(cfg), http_(http), hooks_(std::move(hooks)) {}

  // Sends the files to the platform in one streamed multipart request and
  // reads which of them it stored. Every source is checked before anything
  // is sent; a source that vanishes or turns unreadable while the body is
  // being sent fails the whole request. The errors are CLI errors: 10001 no
  // sources, 10005 target not a directory (the look-up's details) or a
  // source directory, the source checks, the platform client's error, 99999
  // an answer that cannot be read.
  tl::expected<WebUploadResult, codes::CliError> UploadWeb(const std::vector<std::string>& src_paths,
                                                           const std::string& target_dir);

  // Writes the files into the object store with credentials for the target
  // directory and registers the written ones there. Only the zones that
  // SDKEnvForZone names are served (else 10008). A file the store refuses
  // is a failed entry (its reason dropped); every other failure ends the
  // upload: 10001 no sources, 10005 the target (the look-up's details), the
  // credentials request's errors, 99999 a store client that cannot be made,
  // the source checks (all made before the first object is written), and
  // 10017 a failed registration (the objects then stay unregistered).
  tl::expected<OssUploadResult, codes::CliError> UploadViaOSS(const std::vector<std::string>& src_paths,
                                                              const std::string& target_dir);

 private:
  config::Config* cfg_;
  client::Client& http_;
  OssHooks hooks_;
};

// A local source that passed its check.
struct LocalSource {
  std::string path;
  std::string name;  // its base name
  int64_t size = 0;
};

// The check of one local source before it is sent (links followed): missing,
// 10001 {"error":"source file not found: P","source":P}; otherwise
// unreadable, 10002 {"error":"cannot access source file: stat P: <reason>"};
// a directory, 10005 {"error": directory_error + P}; a base name over 150
// bytes, the data module's fallback row 10099 {"error":"file name too long
// (N chars, max 150): NAME","file_name":NAME}.
tl::expected<LocalSource, codes::CliError> CheckLocalSource(const std::string& path, std::string_view directory_error);

// The last element of a local path (trailing "/" ignored; "/" alone for the root).
std::string LocalBaseName(std::string_view path);

// The fields of the web upload form, sent in this order before the files;
// `zone` only when it is not empty.
struct WebFormFields {
  std::string project_id;
  std::string menu_id;
  std::string virtual_path;
  std::string task_id;
  std::string zone;
};

// The web upload form: the fields, then one part "fileList" per source (its
// base name, application/octet-stream, its bytes, which must still be as
// many as counted), then the closing delimiter. The request pulls it; the
// first failure (a source that cannot be opened or read, or that changed
// size) ends the body with its text.
std::unique_ptr<client::FormStream> BuildWebUploadForm(const WebFormFields& fields,
                                                       const std::vector<LocalSource>& sources);

// The result of the platform's answer `data`: the entries of uploadDataList
// in order, counted by their flag, then each name of faildMap as refused.
// Absent or null data gives an empty result; fails with the reason on data
// of another shape.
tl::expected<WebUploadResult, std::string> ReadWebUploadAnswer(const std::optional<jsonv::Value>& data);

}  // namespace transfer
