// The multipart upload: create (or resume) the upload, send the parts from
// several workers, each with its own descriptor of the file and its own
// connection, and complete it with the parts in ascending order. A refusal
// stops the workers from taking new parts.
#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/body_file.h"
#include "codes/try.h"
#include "jsonv/json.h"
#include "platform/paths.h"
#include "transfer/part_plan.h"
#include "transfer/source_file.h"
#include "transfer/tos_checkpoint.h"
#include "transfer/tos_client.h"

namespace transfer::tos {
namespace {

std::string CompleteBody(const std::map<int, std::string>& parts) {
  jsonv::Array list;
  for (const auto& [number, etag] : parts) {
    jsonv::Object p = jsonv::Object::Record();
    p.set("PartNumber", number);
    p.set("ETag", etag);
    list.emplace_back(std::move(p));
  }
  jsonv::Object o = jsonv::Object::Record();
  o.set("Parts", std::move(list));
  return jsonv::Write(jsonv::Value(std::move(o)), {.escape_html = false});
}

class MultipartRun {
 public:
  MultipartRun(TosClient& client, const std::string& bucket, const std::string& key, const SourceFile& src,
               const MultipartOptions& opts)
      : client_(client), bucket_(bucket), key_(key), src_(src), opts_(opts) {}

  tl::expected<void, StoreError> Run(std::vector<PartSlice> plan);

 private:
  void ResumeOrDiscard(const std::vector<PartSlice>& plan);
  tl::expected<void, StoreError> Create();
  void Work();
  tl::expected<std::string, StoreError> SendPart(Connection& conn, int fd, const PartSlice& part);
  tl::expected<void, StoreError> Complete();
  // Ends the run with `e`: a refused upload (or one nothing can resume) is
  // aborted and forgotten; otherwise the checkpoint stays for a later run.
  tl::expected<void, StoreError> Fail(StoreError e);
  void Abort(const std::string& upload_id);
  void SaveLocked();
  void Report(int64_t delta);

  TosClient& client_;
  const std::string& bucket_;
  const std::string& key_;
  const SourceFile& src_;
  const MultipartOptions& opts_;
  std::string cp_path_;  // empty without a checkpoint

  std::mutex mu_;
  Checkpoint cp_;  // the upload and its done parts (mu_)
  std::optional<StoreError> error_;  // the first failure of a worker (mu_)
  std::vector<PartSlice> todo_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> consumed_{0};
};

tl::expected<void, StoreError> MultipartRun::Run(std::vector<PartSlice> plan) {
  cp_ = Checkpoint{bucket_, key_, "", platform::AbsolutePath(src_.path()), src_.size(), src_.mtime_ns(), opts_.part_size, {}};
  if (opts_.checkpoint) {
    cp_path_ = CheckpointPath(opts_.checkpoint_dir.empty() ? DefaultCheckpointDir() : opts_.checkpoint_dir, bucket_,
                              key_, cp_.file_path);
    ResumeOrDiscard(plan);
  }
  if (cp_.upload_id.empty()) {
    VORN_TRY(Create());
  }
  for (const PartSlice& p : plan) {
    if (cp_.parts.contains(p.number)) {
      consumed_ += p.size;
    } else {
      todo_.push_back(p);
    }
  }
  if (opts_.listener) opts_.listener(src_.size(), consumed_);

  const size_t workers = std::min(static_cast<size_t>(std::max(opts_.workers, 1)), std::max<size_t>(todo_.size(), 1));
  std::vector<std::thread> threads;
  for (size_t i = 0; i < workers; ++i) {
    try {
      threads.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;  // fewer workers then
    }
  }
  if (threads.empty()) Work();
  for (auto& t : threads) t.join();

  // Parts of a file that changed meanwhile make no object of any one state
  // of it, whatever else happened.
  if (src_.Changed()) {
    Abort(cp_.upload_id);
    if (!cp_path_.empty()) RemoveCheckpoint(cp_path_);
    return tl::unexpected(LocalError(client::SourceChangedText(src_.path())));
  }
  if (error_) return Fail(std::move(*error_));
  return Complete();
}

void MultipartRun::ResumeOrDiscard(const std::vector<PartSlice>& plan) {
  std::optional<Checkpoint> old = LoadCheckpoint(cp_path_);
  const bool parts_fit = old && std::all_of(old->parts.begin(), old->parts.end(), [&](const auto& p) {
                           return p.first >= 1 && static_cast<size_t>(p.first) <= plan.size();
                         });
  if (old && parts_fit && old->Fits(cp_)) {
    client_.Debug("[debug] tos resuming upload " + old->upload_id + " with " + std::to_string(old->parts.size()) +
                  " parts done");
    cp_ = std::move(*old);
    return;
  }
  // The file or the settings changed since: its parts are of no use. (A
  // checkpoint that cannot be read, or none at all, just goes.)
  if (old && !old->upload_id.empty() && old->bucket == bucket_ && old->key == key_) Abort(old->upload_id);
  RemoveCheckpoint(cp_path_);
}

tl::expected<void, StoreError> MultipartRun::Create() {
  // A second create would leave an upload behind that nobody completes.
  Call call{"create multipart upload", "POST", bucket_, key_, {{"uploads", ""}}, "", nullptr, false, nullptr};
  VORN_TRY_ASSIGN(auto got, client_.PerformMain(call));
  nlohmann::json j = nlohmann::json::parse(got.body, nullptr, false);
  if (j.is_object() && j.contains("UploadId") && j["UploadId"].is_string()) {
    cp_.upload_id = j["UploadId"].get<std::string>();
  }
  if (cp_.upload_id.empty()) return tl::unexpected(LocalError("no UploadId in the answer to create multipart upload"));
  if (!cp_path_.empty()) {
    std::lock_guard lock(mu_);
    SaveLocked();
  }
  return {};
}

void MultipartRun::Work() {
  auto file = src_.Reopen();
  Connection conn;
  while (!stop_) {
    size_t i = next_++;
    if (i >= todo_.size()) break;
    tl::expected<std::string, StoreError> etag = tl::unexpected(StoreError{});
    if (file) {
      etag = SendPart(conn, file->fd(), todo_[i]);
    } else {
      etag = tl::unexpected(LocalError(file.error()));
    }
    std::lock_guard lock(mu_);
    if (!etag) {
      if (!error_) error_ = std::move(etag.error());
      stop_ = true;
      break;
    }
    cp_.parts[todo_[i].number] = std::move(*etag);
    SaveLocked();
  }
}

tl::expected<std::string, StoreError> MultipartRun::SendPart(Connection& conn, int fd, const PartSlice& part) {
  // Bytes of the part count as they go out, but for its last one, which
  // counts once the store has taken the part: the total is reached only when
  // every part is in.
  const int64_t cap = std::max<int64_t>(part.size - 1, 0);
  int64_t sent = 0;
  int64_t counted = 0;
  auto on_sent = [&](int64_t delta) {
    sent += delta;
    int64_t now = std::clamp<int64_t>(sent, 0, cap);
    Report(now - counted);
    counted = now;
  };
  Body body{{}, fd, part.offset, part.size};
  const std::string number = std::to_string(part.number);
  Call call{"upload part " + number, "PUT", bucket_, key_, {{"partNumber", number}, {"uploadId", cp_.upload_id}},
            "", &body, true, on_sent};
  VORN_TRY_ASSIGN(auto got, client_.Perform(conn, call));
  std::string etag = got.Header("ETag");
  if (etag.empty()) return tl::unexpected(LocalError("no ETag in the answer to upload part " + number));
  Report(part.size - counted);
  return etag;
}

tl::expected<void, StoreError> MultipartRun::Complete() {
  const std::string json = CompleteBody(cp_.parts);
  Body body{json, -1, 0, 0};
  Call call{"complete multipart upload", "POST", bucket_, key_, {{"uploadId", cp_.upload_id}},
            "application/json", &body, true, nullptr};
  auto got = client_.PerformMain(call);
  if (!got) return Fail(std::move(got.error()));
  if (!cp_path_.empty()) RemoveCheckpoint(cp_path_);
  return {};
}

tl::expected<void, StoreError> MultipartRun::Fail(StoreError e) {
  if (IsRefusal(e) || cp_path_.empty()) {
    if (e.code != "NoSuchUpload") Abort(cp_.upload_id);
    if (!cp_path_.empty()) RemoveCheckpoint(cp_path_);
  }
  return tl::unexpected(std::move(e));
}

void MultipartRun::Abort(const std::string& upload_id) {
  Call call{"abort multipart upload", "DELETE", bucket_, key_, {{"uploadId", upload_id}}, "", nullptr, true, nullptr};
  if (auto got = client_.PerformMain(call); !got) {
    client_.Debug("[debug] tos abort of upload " + upload_id + " failed: " + got.error().message);
  }
}

void MultipartRun::SaveLocked() {
  if (cp_path_.empty()) return;
  // Without its checkpoint the upload still goes on; only a resume is lost.
  if (auto saved = SaveCheckpoint(cp_path_, cp_); !saved) {
    client_.Debug("[debug] tos checkpoint not saved: " + saved.error());
  }
}

void MultipartRun::Report(int64_t delta) {
  if (delta == 0) return;
  int64_t now = consumed_ += delta;
  if (delta > 0 && opts_.listener) opts_.listener(src_.size(), now);
}

}  // namespace

tl::expected<void, StoreError> TosClient::UploadFileInParts(const std::string& bucket, const std::string& key,
                                                            const std::string& path, const MultipartOptions& opts) {
  auto src = SourceFile::Open(path);
  if (!src) return tl::unexpected(LocalError(src.error()));
  auto plan = PlanParts(src->size(), opts.part_size);
  if (!plan) return tl::unexpected(LocalError(plan.error()));
  MultipartRun run(*this, bucket, key, *src, opts);
  return run.Run(std::move(*plan));
}

}  // namespace transfer::tos
