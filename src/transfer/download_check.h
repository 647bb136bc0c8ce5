#pragma once
// The checks every download method makes before it moves anything: the path
// list, the FastQ/BAM name test, the metadata look-up of each path and the
// items of a rejected batch. A batch with any item is rejected whole.
//
//   auto paths = transfer::SplitDownloadPaths(text);
//   auto metas = transfer::ResolveDownloadMetas(cfg, http, paths);
//   if (!metas.items.empty()) ... transfer::ValidationFailedPayload("raysync", target, paths.size(), metas.items)
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/record.h"
#include "jsonv/value.h"

namespace config {
struct Config;
}
namespace client {
class Client;
}

namespace transfer {

// The most paths one download batch may hold.
inline constexpr size_t kMaxDownloadPaths = 10000;
// The web method takes files below this size only (200 MiB).
inline constexpr int64_t kWebMaxFileBytes = 209715200;

// One rejected path: the path as listed (trimmed) and the code's texts.
struct DownloadItem {
  std::string path;
  int code = 0;
  std::string message;
  std::string hint;

  jsonv::Value ToJSON() const;  // {"path","code","message","hint"} in that order
};

// The item of `code` (one of codes::kDownloadItem...) for `path`.
DownloadItem ValidationItem(std::string path, int code);

// The paths of a comma-separated list: pieces trimmed, empty ones dropped,
// order and duplicates kept.
std::vector<std::string> SplitDownloadPaths(std::string_view text);

// A bare file name ending in .fastq, .fastq.gz, .fq, .fq.gz or .bam, in any
// letter case.
bool IsFastqOrBamFile(std::string_view name);

// The record of each path (one slot per path, in order; empty where the path
// was not found) and a not-found item per empty slot. Every path is looked up
// as given in the current project and zone; any failure of a look-up (no
// record, a path without "/", a refused or failed request) counts as not found.
struct DownloadMetas {
  std::vector<std::optional<data::MetaQueryRecord>> records;
  std::vector<DownloadItem> items;
};
DownloadMetas ResolveDownloadMetas(config::Config* cfg, client::Client& http, const std::vector<std::string>& paths);

// The payload of a rejected batch: status "validation_failed", the method,
// the raw target, the counts and the items in the order found.
jsonv::Value ValidationFailedPayload(std::string_view method, const std::string& raw_target, size_t total,
                                     const std::vector<DownloadItem>& items);

// One file of a web batch that passed every check.
struct WebFile {
  std::string path;  // as listed
  std::string id;    // the record's id
  std::string name;  // the record's name
  int64_t size = 0;  // the record's fileSize
};

// The web method's checks, in order: FastQ/BAM names (no request for those
// paths), then the look-up of the others, then folders and files of 200 MiB
// or more. Items come as the checks find them; `files` holds the paths that
// passed, in path order (meaningful only when there are no items).
struct WebBatch {
  std::vector<DownloadItem> items;
  std::vector<WebFile> files;
};
WebBatch CheckWebBatch(config::Config* cfg, client::Client& http, const std::vector<std::string>& paths);

}  // namespace transfer
