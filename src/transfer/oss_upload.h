#pragma once
// The pieces of the direct object-store upload (Uploader::UploadViaOSS):
// the zones it serves, the temporary credentials of one target directory,
// the object paths, the single or multipart put with its progress lines and
// the registration that makes the written objects data files.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "transfer/object_store.h"

namespace client {
class Client;
}

namespace transfer {

inline constexpr const char* kToolsTokenPath = "/api/data/file/getToolsToken";
inline constexpr const char* kOssRegisterPath = "/api/data/file/upload/oss/other";
// Files of this size and above go in parts.
inline constexpr int64_t kMultipartThreshold = int64_t{50} << 20;
inline constexpr int64_t kUploadPartSize = int64_t{20} << 20;

// The storage environment of a zone ("ve": "tos"); none for a zone the
// direct upload does not serve.
std::optional<std::string> SDKEnvForZone(std::string_view zone);

// The temporary credentials of one upload. Never shown, logged or kept.
struct ToolsToken {
  std::string access_key_id;
  std::string access_key_secret;
  std::string sts_token;
  std::string sts_duration;  // read, not used
  std::string bucket;
  std::string key;     // the object-key prefix of this upload
  std::string region;
  std::string prefix;  // the storage path prefix of the registration
  std::string endpoint;
};

// prefix + "/" + object_key without one leading "/".
std::string ObjectPath(const ToolsToken& token, std::string_view object_key);

// The sample number of the registration: the second segment after the first
// "webUpload" that has two after it (one trailing "/" of the key ignored),
// else "VIR" + project.
std::string SampleNumFromKey(std::string_view key, std::string_view project_id);

// Asks the platform for credentials for the directory `menu_id` (POST
// getToolsToken; sent once, no time limit). The client's error as it is; an
// answer that cannot be read, 99999 "unmarshal tools token: ..."; one
// without key id, bucket or endpoint, 99999 "incomplete tools token response".
tl::expected<ToolsToken, codes::CliError> FetchToolsToken(client::Client& http, const std::string& project_id,
                                                          const std::string& env, const std::string& zone,
                                                          const std::string& menu_id);

// One registration row.
struct OssRegisterFile {
  std::string file_name;
  std::string oss_path;
  int64_t oss_size = 0;
  std::string uid;
  std::string zone;
};

// Where the registered files go.
struct OssRegisterTarget {
  std::string project_id;
  std::string zone;
  std::string menu_id;
  std::string virtual_path;
};

// Registers the written objects as data files of the directory (POST
// upload/oss/other; sent once, no time limit); the client's error as it is.
tl::expected<void, codes::CliError> RegisterOssFiles(client::Client& http, const OssRegisterTarget& target,
                                                     const std::vector<OssRegisterFile>& files,
                                                     const std::string& task_id, const ToolsToken& token);

// Progress of one multipart upload as lines "  [upload] NAME: P%\n": a line
// at 10 points above the last one printed, and one at 100. Events may come
// from several part workers at once; each step is printed once.
class ProgressPrinter {
 public:
  using Sink = std::function<void(const std::string& line)>;
  ProgressPrinter(std::string file_name, Sink sink) : name_(std::move(file_name)), sink_(std::move(sink)) {}
  void operator()(int64_t total, int64_t consumed);

 private:
  std::mutex mu_;
  std::string name_;
  Sink sink_;
  int64_t last_pct_ = 0;
};

// Writes one file: below kMultipartThreshold as one object, otherwise in
// parts of 20 MiB by 3 workers with a checkpoint, its progress to `progress`
// (when set).
tl::expected<void, StoreError> PutFileViaSDK(ObjectStore& store, const std::string& bucket, const std::string& key,
                                             const std::string& path, int64_t size, const ProgressPrinter::Sink& progress);

}  // namespace transfer
