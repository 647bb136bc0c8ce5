#pragma once
// The cloud's object store, as the direct upload uses it: a client made from
// an endpoint, a region and temporary credentials, which writes a local file
// as one object or in parts. The upload code holds an ObjectStore and gets it
// from a StoreFactory, so its tests can hand it a stand-in.
//
//   auto store = transfer::NewTosClient({.endpoint = token.endpoint, .region = token.region,
//                                        .credentials = {ak, secret, sts}, .max_retries = 3});
//   if (!store) ... "create storage client: " + store.error()
//   (*store)->PutFile(bucket, key, path);
//   (*store)->UploadFileInParts(bucket, key, path, {.listener = printer});
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace transfer {

struct StoreCredentials {
  std::string access_key_id;
  std::string secret_access_key;
  std::string security_token;  // empty: none is sent
};

// Waits between attempts.
using Sleeper = std::function<void(std::chrono::milliseconds)>;

struct StoreOptions {
  // "https://host[:port]", "http://host[:port]" (a loopback host only) or a
  // bare "host[:port]", which means https.
  std::string endpoint;
  std::string region;
  StoreCredentials credentials;
  // Attempts after the first one when no answer came, or a 5xx or 429 did.
  int max_retries = 3;
  // One line per request and per outcome ("[debug] tos ..."); none when
  // empty. Lines never hold a credential or a signature.
  std::function<void(std::string_view line)> debug;
  // Test seams: the waits between attempts (platform::WaitFor when empty) and
  // the clock that dates each signature (the system clock when empty).
  Sleeper sleeper;
  std::function<std::chrono::system_clock::time_point()> clock;
};

// Why a call failed. `message` is the whole text: "tos: HTTP 403
// AccessDenied: ..." for an answer of the store, "tos: ..." otherwise.
struct StoreError {
  int status = 0;    // HTTP status of the answer; 0 when none came
  std::string code;  // the store's error code ("NoSuchUpload"); may be empty
  std::string message;
};

// Called with the file's size and the bytes consumed so far, from several
// part workers at once: the listener guards its own state. Bytes of a part
// count as they are sent, all but its last byte until the store has taken the
// part, so `consumed == total` means every part is in.
using ProgressListener = std::function<void(int64_t total, int64_t consumed)>;

struct MultipartOptions {
  int64_t part_size = int64_t{20} << 20;
  int workers = 3;
  // Keep a checkpoint so that a later run of the same upload sends only the
  // missing parts.
  bool checkpoint = true;
  // Where checkpoints live; empty: ~/.cache/vorn/tos-checkpoints.
  std::string checkpoint_dir;
  ProgressListener listener;
};

class ObjectStore {
 public:
  virtual ~ObjectStore() = default;
  // Writes the file at `path` as the object `key` of `bucket` in one request.
  virtual tl::expected<void, StoreError> PutFile(const std::string& bucket, const std::string& key,
                                                 const std::string& path) = 0;
  // Writes it as a multipart upload, resuming an earlier interrupted one of
  // the same file to the same object when its checkpoint still fits.
  virtual tl::expected<void, StoreError> UploadFileInParts(const std::string& bucket, const std::string& key,
                                                           const std::string& path, const MultipartOptions& opts) = 0;
};

using StoreFactory = std::function<tl::expected<std::unique_ptr<ObjectStore>, std::string>(const StoreOptions&)>;

// The client of the TOS object store. Fails on an endpoint it cannot use
// (plain http to a host that is not loopback among them) and when libcurl
// cannot be loaded; nothing goes on the network yet.
tl::expected<std::unique_ptr<ObjectStore>, std::string> NewTosClient(const StoreOptions& opts);

}  // namespace transfer
