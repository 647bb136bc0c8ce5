#pragma once
// The web download: files of a checked batch (transfer/download_check.h)
// fetched one after another from the platform's download endpoint and
// streamed into a local folder, never held in memory.
//
//   auto dir = transfer::PrepareLocalDir(raw_target);            // "create target dir: ..."
//   auto results = transfer::DownloadWebFiles(http, batch.files, {.dir = *dir, .project = p, .zone = z});
//
// A failed file never stops the batch, never leaves a partial file and never
// harms the file of its name that was there before, but where the whole file
// was being copied into it in place and that local copy failed
// (platform/staged_file.h); each result says what happened to its file.
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "transfer/download_check.h"
#include "transfer/local_name.h"

namespace client {
class Client;
}

namespace transfer {

inline constexpr const char* kDownloadFilePath = "/api/data/file/downloadFile";
// The most of an error answer's body that is read (and shown).
inline constexpr size_t kErrorBodyBytes = 4096;

// The folder files are written into: the target trimmed of white space; when
// that is empty, the working directory (or "." when it cannot be read). It is
// created with its missing parents (0755); failure: "create target dir: ...",
// also for a target the local file system would not keep as named, or one
// with a folder Windows takes for a device (params::CheckLocalFolder).
tl::expected<std::string, std::string> PrepareLocalDir(std::string_view raw_target);

// base_url + "/api/data/file/downloadFile?id=..&projectId=..&zone=.." (keys
// sorted, values query-escaped, empty values kept).
std::string DownloadFileURL(std::string_view base_url, const std::string& id, const std::string& project,
                            const std::string& zone);

// Streams one GET answer into `local_path` through the client's connection
// pool with its domain, client-app and token headers, no time limit and
// `stop`. The answer is written to a staged file (platform::StagedFile),
// which takes the target's place only once it came whole: a file that was
// there keeps its content until then, and its permission bits (on POSIX
// systems also its owner and group) after (a new file: 0666 less the umask);
// what cannot be written there (a link, a folder, a special or read-only
// file) is refused before the request. A 2xx answer is the file's content,
// whatever it holds, and gives the bytes written (as decoded); only an answer
// that ends with its connection (libcurl knows no length for it and reads it
// not in chunks) must bring the `listed_bytes` of the file's record, when that
// is above 0, and is stopped as soon as it goes past them. No answer writes
// more than kWebMaxFileBytes - 1 bytes. Failures, with nothing of the answer
// left behind: the transport's error text; "HTTP <status>: <first 4096 bytes
// of the answer, trimmed>"; "answer ended after <n> bytes; the file has
// <listed_bytes> bytes"; "answer is longer than the file's <listed_bytes>
// bytes"; "answer is longer than 209715199 bytes, the most a web download
// writes"; the refusal of the target (also `invalid local file name "<name>"`
// for a name the disk holds another file under, params::CheckNameOnDisk,
// before the request and again before the file is put in place), or the
// write or replace error.
tl::expected<int64_t, std::string> FetchToFile(client::Client& http, const std::string& url,
                                               const std::string& local_path, int64_t listed_bytes = 0,
                                               std::stop_token stop = {});

struct WebFileResult {
  std::string path;        // as listed
  std::string name;        // the record's name
  std::string local_path;  // empty on failure
  int64_t size = 0;        // bytes written; 0 on failure
  bool ok = false;
  std::string message;     // the failure's text

  // {"path","name","local_path","size","status"("success"/"failed"),"message"(when not empty)}
  jsonv::Value ToJSON() const;
};

struct WebDownloadSettings {
  std::string dir{};  // the local folder (PrepareLocalDir)
  std::string project{};
  std::string zone{};
  std::stop_token stop{};
  // Called before each request with its URL and the local file.
  std::function<void(const std::string& url, const std::string& local_path)> on_start{};
  NameRules rules = kHostNameRules;
};

// Fetches the files in order, one result each. A file whose name is refused
// (LocalFileName), or whose local file an earlier file of the batch already
// wrote ("local file <path> already written in this batch"), fails before
// its request; a file from before the run is replaced once its new content
// came whole.
std::vector<WebFileResult> DownloadWebFiles(client::Client& http, const std::vector<WebFile>& files,
                                            const WebDownloadSettings& settings);

}  // namespace transfer
