#pragma once
// The checkpoint of a multipart upload: what a later run needs to send only
// the parts still missing. One file per (bucket, key, local file) in
// ~/.cache/vorn/tos-checkpoints, named by the SHA-256 of "bucket|key|path",
// mode 0600 in a 0700 folder. It holds no credential: the upload id alone
// grants nothing.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <tl/expected.hpp>

namespace transfer {

struct Checkpoint {
  std::string bucket;
  std::string key;
  std::string upload_id;
  std::string file_path;  // absolute
  int64_t file_size = 0;
  int64_t file_mtime_ns = 0;
  int64_t part_size = 0;
  std::map<int, std::string> parts;  // done parts: number to ETag

  // Whether it describes the same upload of the same, unchanged file (the
  // parts aside).
  bool Fits(const Checkpoint& wanted) const;
};

// "<home>/.cache/vorn/tos-checkpoints".
std::string DefaultCheckpointDir();
// "<dir>/<hex sha256 of bucket|key|file_path>.json".
std::string CheckpointPath(const std::string& dir, const std::string& bucket, const std::string& key,
                           const std::string& file_path);

std::string EncodeCheckpoint(const Checkpoint& cp);
// Nothing for text that is not a whole, well-formed checkpoint.
std::optional<Checkpoint> DecodeCheckpoint(const std::string& text);

// Nothing when the file is missing or unreadable as a checkpoint.
std::optional<Checkpoint> LoadCheckpoint(const std::string& path);
// Replaces the file whole (a new file renamed over it), creating the folder.
tl::expected<void, std::string> SaveCheckpoint(const std::string& path, const Checkpoint& cp);
void RemoveCheckpoint(const std::string& path);

}  // namespace transfer
