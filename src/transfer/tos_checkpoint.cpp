/*
 * Keeps the state of a multipart upload as a JSON file between runs. Saving encodes the checkpoint
 * and swaps it in through a temporary file; loading reads and decodes it, and answers nothing for
 * whatever is not complete. Decoding checks form only, so a loaded checkpoint must still pass Fits
 * against the wanted upload before its parts are used.
 */
#include "transfer/tos_checkpoint.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "codes/try.h"
#include "config/config.h"
#include "jsonv/json.h"
#include "platform/file_ops.h"
#include "platform/local_files.h"
#include "platform/paths.h"
#include "transfer/part_plan.h"
#include "transfer/tos_sign.h"

namespace transfer {
namespace {

using Unexpected = tl::unexpected<std::string>;

// Call it right after the failed call, before another one can overwrite errno.
std::string Errno() { return std::strerror(errno); }

}  // namespace

// The part size has to match because a part number stands for a byte range: part 3 starts at 10
// MiB with parts of 5 MiB, but at 16 MiB with parts of 8 MiB.
bool Checkpoint::Fits(const Checkpoint& w) const {
  return !upload_id.empty() && bucket == w.bucket && key == w.key && file_path == w.file_path &&
         file_size == w.file_size && file_mtime_ns == w.file_mtime_ns && part_size == w.part_size;
}

std::string DefaultCheckpointDir() {
  std::string home = config::HomeDir();
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home + "/.cache/vorn/tos-checkpoints";
}

// Hashing gives a name of fixed length without the slashes that keys and paths contain.
std::string CheckpointPath(const std::string& dir, const std::string& bucket, const std::string& key,
                           const std::string& file_path) {
  return dir + "/" + tos::Sha256Hex(bucket + "|" + key + "|" + file_path) + ".json";
}

std::string EncodeCheckpoint(const Checkpoint& cp) {
  jsonv::Array parts;
  // The map is ordered, so the parts are written by ascending number.
  for (const auto& [number, etag] : cp.parts) {
    jsonv::Object p = jsonv::Object::Record();
    p.set("part_number", number);
    p.set("etag", etag);
    parts.emplace_back(std::move(p));
  }
  jsonv::Object o = jsonv::Object::Record();
  o.set("bucket", cp.bucket);
  o.set("key", cp.key);
  o.set("upload_id", cp.upload_id);
  o.set("file_path", cp.file_path);
  o.set("file_size", static_cast<long long>(cp.file_size));
  o.set("file_mtime_ns", static_cast<long long>(cp.file_mtime_ns));
  o.set("part_size", static_cast<long long>(cp.part_size));
  o.set("parts", std::move(parts));
  return jsonv::Write(jsonv::Value(std::move(o)), {.indent = true}) + "\n";
}

std::optional<Checkpoint> DecodeCheckpoint(const std::string& text) {
  // With false as the third argument a syntax error throws nothing; it yields a discarded value,
  // which is no object and ends in nullopt below.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  auto str = [&](const char* k, std::string& out) {
    auto it = j.find(k);
    if (it == j.end() || !it->is_string()) return false;
    out = it->get<std::string>();
    return true;
  };
  auto num = [&](const char* k, int64_t& out) {
    auto it = j.find(k);
    if (it == j.end() || !it->is_number_integer()) return false;
    out = it->get<int64_t>();
    return true;
  };
  Checkpoint cp;
  if (!str("bucket", cp.bucket) || !str("key", cp.key) || !str("upload_id", cp.upload_id) ||
      !str("file_path", cp.file_path) || !num("file_size", cp.file_size) ||
      !num("file_mtime_ns", cp.file_mtime_ns) || !num("part_size", cp.part_size)) {
    return std::nullopt;
  }
  auto parts = j.find("parts");
  if (parts == j.end() || !parts->is_array()) return std::nullopt;
  for (const auto& p : *parts) {
    if (!p.is_object() || !p.contains("part_number") || !p["part_number"].is_number_integer() ||
        !p.contains("etag") || !p["etag"].is_string()) {
      return std::nullopt;
    }
    int64_t number = p["part_number"].get<int64_t>();
    std::string etag = p["etag"].get<std::string>();
    // The range is checked on the 64-bit number, before the cast to int could cut it. One bad part
    // rejects the whole checkpoint; of two with the same number the later one wins.
    if (number < 1 || number > kMaxParts || etag.empty()) return std::nullopt;
    cp.parts[static_cast<int>(number)] = std::move(etag);
  }
  return cp;
}

std::optional<Checkpoint> LoadCheckpoint(const std::string& path) {
  auto text = platform::ReadRegularFile(path);
  if (!text) return std::nullopt;
  return DecodeCheckpoint(*text);
}

tl::expected<void, std::string> SaveCheckpoint(const std::string& path, const Checkpoint& cp) {
  const std::string dir = platform::ParentFolder(path);
  VORN_TRY(platform::MakePrivateDir(dir));
  const std::string data = EncodeCheckpoint(cp);
  std::string tmp = path + ".tmp-XXXXXX";
  int fd = platform::MakeTempFile(tmp);
  if (fd < 0) return Unexpected("create temporary file in " + dir + ": " + Errno());
  bool ok = platform::SetOwnerOnly(fd) == 0;
  // write may take only part of the data, so the loop goes on from `done`. An interrupted call is
  // repeated, and one that writes nothing counts as failed.
  for (size_t done = 0; ok && done < data.size();) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // Saved now because close may change errno.
  std::string why = ok ? "" : Errno();
  // close can be the first to report a failed write; an earlier reason is kept.
  if (::close(fd) != 0 && ok) {
    ok = false;
    why = Errno();
  }
  // The temporary file lies beside `path`, so the rename stays on one file system. Until it
  // succeeds the old checkpoint is untouched.
  if (ok && platform::ReplaceFile(tmp, path) != 0) {
    ok = false;
    why = Errno();
  }
  if (!ok) {
    platform::RemoveFile(tmp);
    return Unexpected("write " + path + ": " + why);
  }
  return {};
}

void RemoveCheckpoint(const std::string& path) { platform::RemoveFile(path); }

}  // namespace transfer
