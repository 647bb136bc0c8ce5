// The multipart upload against the fake object store: parts, workers,
// retries and refusals, the checkpoint and a resumed upload, progress.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "unit/transfer/store_rig.h"

namespace transfer_test {
namespace {

using fake::StoreFault;
using fake::StoreOp;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Progress events as a listener sees them, from several workers.
struct Progress {
  // Guards events while workers append. Max and CountAt read without it, so call them only once
  // the upload has returned.
  std::mutex mu;
  std::vector<std::pair<int64_t, int64_t>> events;
  // The listener holds a pointer to this object, which must therefore outlive the upload it is
  // given to.
  transfer::ProgressListener Listener() {
    return [this](int64_t total, int64_t consumed) {
      std::lock_guard lock(mu);
      events.emplace_back(total, consumed);
    };
  }
  int64_t Max() const {
    // Stays -1 when no event came, which keeps "never called" apart from "called with 0 bytes".
    int64_t m = -1;
    for (const auto& e : events) m = std::max(m, e.second);
    return m;
  }
  size_t CountAt(int64_t consumed) const {
    return static_cast<size_t>(
        std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.second == consumed; }));
  }
};

class TosMultipart : public StoreRig {
 protected:
  // Three parts: two of kPart bytes and a shorter last one.
  static constexpr int64_t kPart = 64 * 1024;
  // 196508 bytes, cut into parts of 65536, 65536 and 65436.
  static constexpr int64_t kSize = 3 * kPart - 100;

  transfer::MultipartOptions Small(Progress* progress = nullptr) {
    transfer::MultipartOptions mo;
    mo.part_size = kPart;
    mo.checkpoint_dir = CheckpointDir();
    if (progress != nullptr) mo.listener = progress->Listener();
    return mo;
  }

  // The requests recorded after the first `from` ones, where `from` is an earlier
  // Requests().size(). Both iterators must come from the one vector held in `all`.
  static std::vector<fake::StoreRequest> Since(const fake::FakeObjectStore& store, size_t from) {
    auto all = store.Requests();
    return {all.begin() + static_cast<long>(from), all.end()};
  }
};

TEST_F(TosMultipart, FiftyMebibytesInThreePartsOnThreeConnections) {
  const std::string data = Pattern(52428800);
  const std::string file = WriteFile("big.fq", data);
  fake::FakeObjectStore store;
  Progress progress;
  transfer::MultipartOptions mo;  // 20 MiB parts, 3 workers
  mo.checkpoint_dir = CheckpointDir();
  mo.listener = progress.Listener();
  auto up = Client(store)->UploadFileInParts("bkt", "u/webUpload/2024/S01/big.fq", file, mo);
  ASSERT_TRUE(up.has_value()) << up.error().message;

  auto obj = store.Object("bkt", "u/webUpload/2024/S01/big.fq");
  ASSERT_TRUE(obj.has_value());
  EXPECT_EQ(obj->size, 52428800);
  EXPECT_EQ(obj->sha256, transfer::tos::Sha256Hex(data));

  std::map<int, int64_t> part_sizes;
  std::set<int> part_ports;
  for (const auto& r : store.Requests()) {
    EXPECT_EQ(r.Header("Authorization"), "valid");
    // The authorization check stands above this skip so that it also covers the requests that
    // create and complete the upload.
    if (r.op != StoreOp::UploadPart) continue;
    part_sizes[r.part] = r.body_size;
    part_ports.insert(r.client_port);
  }
  EXPECT_EQ(part_sizes, (std::map<int, int64_t>{{1, 20971520}, {2, 20971520}, {3, 10485760}}));
  EXPECT_EQ(part_ports.size(), 3u);  // each worker on its own connection
  EXPECT_EQ(store.Count(StoreOp::CreateUpload), 1u);
  EXPECT_EQ(store.Count(StoreOp::Complete), 1u);
  EXPECT_EQ(store.OpenUploads(), 0u);

  for (const auto& e : progress.events) EXPECT_EQ(e.first, 52428800);
  EXPECT_EQ(progress.Max(), 52428800);
  // The full size must be reported exactly once, so a repeated closing event would fail here.
  EXPECT_EQ(progress.CountAt(52428800), 1u);
  EXPECT_GT(progress.events.size(), 10u);  // bytes are reported as they go, not per part
  EXPECT_TRUE(Checkpoints().empty());
}

TEST_F(TosMultipart, AnswersAndTheirOutcome) {
  struct Case {
    const char* name;
    // With nth = 0 the fault hits each matching request; where nth is left out it hits one, and
    // the next try gets through.
    StoreFault fault;
    const char* error;  // "" for success; a prefix when the cause is libcurl's text
    // Requests expected at the store, part2 counting the sends of part 2 alone. In the lasting 503
    // row it is 4: the first try and the three retries that Options() allows.
    size_t creates, part2, completes, aborts;
    // A checkpoint stays only where a later run could go on, as after lasting 503 answers. A final
    // refusal aborts the upload and drops it; after NoSuchUpload there is nothing left to abort.
    bool checkpoint_kept;
  };
  const Case cases[] = {
      {"500 on part 2 is retried", {.op = StoreOp::UploadPart, .part = 2, .status = 500}, "", 1, 2, 1, 0, false},
      {"403 on part 2 is not",
       {.op = StoreOp::UploadPart, .part = 2, .nth = 0, .status = 403, .code = "AccessDenied"},
       "tos: HTTP 403 AccessDenied: scripted fault", 1, 1, 0, 1, false},
      {"NoSuchUpload ends the upload",
       {.op = StoreOp::UploadPart, .part = 2, .nth = 0, .status = 404, .code = "NoSuchUpload"},
       "tos: HTTP 404 NoSuchUpload: scripted fault", 1, 1, 0, 0, false},
      {"503 on part 2 every time leaves a checkpoint",
       {.op = StoreOp::UploadPart, .part = 2, .nth = 0, .status = 503, .code = "ServiceUnavailable"},
       "tos: HTTP 503 ServiceUnavailable: scripted fault", 1, 4, 0, 0, true},
      {"create 503 once is retried", {.op = StoreOp::CreateUpload, .status = 503}, "", 2, 1, 1, 0, false},
      {"create without answer is not sent again", {.op = StoreOp::CreateUpload, .close_after = 0},
       "tos: create multipart upload: ", 1, 0, 0, 0, false},
      {"complete 500 once is retried", {.op = StoreOp::Complete, .status = 500}, "", 1, 1, 2, 0, false},
      {"complete refused", {.op = StoreOp::Complete, .nth = 0, .status = 400, .code = "InvalidPart"},
       "tos: HTTP 400 InvalidPart: scripted fault", 1, 1, 1, 1, false},
  };
  const std::string data = Pattern(kSize);
  const std::string file = WriteFile("a.fq", data);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share bucket, key and file, so a checkpoint left by the 503 row would be picked up
    // by the next one, whose fresh store does not know that upload.
    std::filesystem::remove_all(CheckpointDir());
    fake::FakeObjectStore store;
    store.AddFault(c.fault);
    auto up = Client(store)->UploadFileInParts("bkt", "a.fq", file, Small());
    if (*c.error == '\0') {
      EXPECT_TRUE(up.has_value()) << up.error().message;
      ASSERT_TRUE(store.Object("bkt", "a.fq").has_value());
      EXPECT_EQ(store.Object("bkt", "a.fq")->sha256, transfer::tos::Sha256Hex(data));
    } else {
      ASSERT_FALSE(up.has_value());
      EXPECT_THAT(up.error().message, StartsWith(c.error));
      EXPECT_FALSE(store.Object("bkt", "a.fq").has_value());
    }
    EXPECT_EQ(store.Count(StoreOp::CreateUpload), c.creates);
    EXPECT_EQ(store.Count(StoreOp::UploadPart, 2), c.part2);
    EXPECT_EQ(store.Count(StoreOp::Complete), c.completes);
    EXPECT_EQ(store.Count(StoreOp::Abort), c.aborts);
    EXPECT_EQ(Checkpoints().size(), c.checkpoint_kept ? 1u : 0u);
  }
}

TEST_F(TosMultipart, RefusalStopsNewParts) {
  // Part 1 is refused while the other workers go on: they end with the part
  // in hand instead of sending the remaining ones.
  fake::FakeObjectStore store;
  store.AddFault({.op = StoreOp::UploadPart, .part = 1, .nth = 0, .status = 403, .code = "AccessDenied"});
  auto up = Client(store)->UploadFileInParts("bkt", "a.fq", WriteFile("a.fq", Pattern(20 * kPart)), Small());
  ASSERT_FALSE(up.has_value());
  // How many parts are under way when the refusal arrives depends on timing, so only an upper
  // bound can be checked.
  EXPECT_LT(store.Count(StoreOp::UploadPart), 20u);
  // A 403 is final: part 1 is sent once and not retried.
  EXPECT_EQ(store.Count(StoreOp::UploadPart, 1), 1u);
  EXPECT_EQ(store.OpenUploads(), 0u);
}

TEST_F(TosMultipart, DroppedPartResumesWithTheSameUpload) {
  const std::string data = Pattern(kSize);
  const std::string file = WriteFile("a.fq", data);
  fake::FakeObjectStore store;
  // Each send of part 3 is cut off while parts 1 and 2 get through, so the run fails after four
  // tries with two parts done.
  store.AddFault({.op = StoreOp::UploadPart, .part = 3, .nth = 0, .close_after = 1000});
  auto up = Client(store)->UploadFileInParts("bkt", "a.fq", file, Small());
  ASSERT_FALSE(up.has_value());
  EXPECT_THAT(up.error().message, StartsWith("tos: upload part 3: "));
  EXPECT_EQ(store.Count(StoreOp::UploadPart, 3), 4u);
  EXPECT_EQ(store.Count(StoreOp::Complete), 0u);

  // The checkpoint: private, and naming the upload but no credential.
  ASSERT_EQ(Checkpoints().size(), 1u);
  const std::string cp = Checkpoints()[0];
  EXPECT_EQ(Mode(cp), 0600u);
  EXPECT_EQ(Mode(CheckpointDir()), 0700u);
  const std::string text = Read(cp);
  std::string upload_id;
  for (const auto& r : store.Requests()) {
    // Takes the rest of the query after "uploadId=" (9 characters), which works because the id is
    // the last parameter. It stays encoded here: the checkpoint holds the decoded form, while the
    // completion query below is compared as sent.
    if (r.op == StoreOp::UploadPart) upload_id = r.query.substr(r.query.find("uploadId=") + 9);
  }
  EXPECT_THAT(text, HasSubstr(transfer::tos::UriDecode(upload_id)));
  // The word "Signature" is in the list to catch a stored authorization header, which would
  // contain none of the plain secrets but the key id.
  for (const std::string& secret : {store.options().access_key_id, store.options().secret_access_key,
                                    store.options().security_token, std::string("Signature")}) {
    EXPECT_THAT(text, ::testing::Not(HasSubstr(secret)));
  }

  // A new run sends only part 3 and the completion, under the same upload id.
  store.ClearFaults();
  const size_t before = store.Requests().size();
  Progress progress;
  // This is a new client, so what it knows of the first run can come only from the checkpoint
  // file.
  up = Client(store)->UploadFileInParts("bkt", "a.fq", file, Small(&progress));
  ASSERT_TRUE(up.has_value()) << up.error().message;
  auto rerun = Since(store, before);
  // Two requests in all also means that no second upload was created.
  ASSERT_EQ(rerun.size(), 2u);
  EXPECT_EQ(rerun[0].op, StoreOp::UploadPart);
  EXPECT_EQ(rerun[0].part, 3);
  EXPECT_EQ(rerun[1].op, StoreOp::Complete);
  EXPECT_EQ(rerun[1].query, "uploadId=" + upload_id);
  EXPECT_EQ(store.Object("bkt", "a.fq")->sha256, transfer::tos::Sha256Hex(data));
  EXPECT_TRUE(Checkpoints().empty());

  // Progress starts at the parts done before and reaches the whole file.
  ASSERT_FALSE(progress.events.empty());
  // The first event already counts parts 1 and 2: 131072 of 196508 bytes.
  EXPECT_EQ(progress.events.front(), std::make_pair(kSize, 2 * kPart));
  EXPECT_EQ(progress.Max(), kSize);
}

TEST_F(TosMultipart, CheckpointOfAnotherFileStateIsDropped) {
  struct Case {
    const char* name;
    std::function<void(const std::string& file, transfer::MultipartOptions& mo)> change;
  };
  // The rewritten file has the same length as before, so its size alone cannot give the change
  // away. Halving the part size gives six parts, and the numbers and offsets of the old ones no
  // longer fit.
  const Case cases[] = {
      {"file rewritten",
       [](const std::string& file, transfer::MultipartOptions&) {
         std::ofstream(file, std::ios::binary) << Pattern(kSize, 7);
       }},
      {"other part size", [](const std::string&, transfer::MultipartOptions& mo) { mo.part_size = kPart / 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(CheckpointDir());
    const std::string file = WriteFile("a.fq", Pattern(kSize));
    fake::FakeObjectStore store;
    store.AddFault({.op = StoreOp::UploadPart, .part = 3, .nth = 0, .close_after = 1000});
    ASSERT_FALSE(Client(store)->UploadFileInParts("bkt", "a.fq", file, Small()).has_value());
    // The failed run leaves its upload open on purpose, as a resume would need it; here the second
    // run has to abort it.
    ASSERT_EQ(store.OpenUploads(), 1u);

    store.ClearFaults();
    transfer::MultipartOptions mo = Small();
    c.change(file, mo);
    ASSERT_TRUE(Client(store)->UploadFileInParts("bkt", "a.fq", file, mo).has_value());
    EXPECT_EQ(store.Count(StoreOp::Abort), 1u);  // the old upload's parts are let go
    EXPECT_EQ(store.Count(StoreOp::CreateUpload), 2u);
    EXPECT_EQ(store.OpenUploads(), 0u);
    // Hashes the file as it is now, because the change may have rewritten it since the first run.
    EXPECT_EQ(store.Object("bkt", "a.fq")->sha256, transfer::tos::Sha256Hex(Read(file)));
  }
}

TEST_F(TosMultipart, UnreadableCheckpointStartsAfresh) {
  const std::string file = WriteFile("a.fq", Pattern(kSize));
  fake::FakeObjectStore store;
  store.AddFault({.op = StoreOp::UploadPart, .part = 3, .nth = 0, .close_after = 1000});
  ASSERT_FALSE(Client(store)->UploadFileInParts("bkt", "a.fq", file, Small()).has_value());
  ASSERT_EQ(Checkpoints().size(), 1u);
  // Cuts the checkpoint down to broken JSON. The next run must not fail on it but create a new
  // upload and send part 1 again, hence the two counts of 2 below.
  std::ofstream(Checkpoints()[0], std::ios::binary | std::ios::trunc) << "{\"bucket\":";
  store.ClearFaults();
  ASSERT_TRUE(Client(store)->UploadFileInParts("bkt", "a.fq", file, Small()).has_value());
  EXPECT_EQ(store.Count(StoreOp::CreateUpload), 2u);
  EXPECT_EQ(store.Count(StoreOp::UploadPart, 1), 2u);
  EXPECT_TRUE(Checkpoints().empty());
}

TEST_F(TosMultipart, CheckpointLivesInTheCacheUnderHome) {
  const char* old = std::getenv("HOME");
  // Copied before setenv, which may invalidate the text that getenv points to. Afterwards `old` is
  // only tested for null, to tell an unset HOME from an empty one.
  const std::string saved = old != nullptr ? old : "";
  setenv("HOME", dir_.c_str(), 1);
  const std::string file = WriteFile("a.fq", Pattern(kSize));
  fake::FakeObjectStore store;
  store.AddFault({.op = StoreOp::UploadPart, .part = 3, .nth = 0, .close_after = 1000});
  transfer::MultipartOptions mo = Small();
  // An empty folder name makes the client choose its default place under HOME.
  mo.checkpoint_dir.clear();
  auto up = Client(store)->UploadFileInParts("bkt", "k/a.fq", file, mo);
  // HOME is put back before the first assertion: a failing ASSERT leaves the test at once, and
  // later tests would run with a HOME that TearDown has removed.
  if (old != nullptr) {
    setenv("HOME", saved.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
  ASSERT_FALSE(up.has_value());
  const std::string dir = dir_ + "/.cache/vorn/tos-checkpoints";
  // The name is a hash of bucket, key and file path, so the same file sent to another key gets its
  // own checkpoint.
  const std::string name = transfer::tos::Sha256Hex("bkt|k/a.fq|" + file) + ".json";
  // Mode gives 0 for a missing file, so this also proves that the checkpoint is where it is
  // expected.
  EXPECT_EQ(Mode(dir + "/" + name), 0600u);
  EXPECT_EQ(Mode(dir), 0700u);
}

TEST_F(TosMultipart, FileChangedWhileUploadingIsNotCompleted) {
  const std::string file = WriteFile("a.fq", Pattern(kSize));
  fake::FakeObjectStore store;
  transfer::MultipartOptions mo = Small();
  std::once_flag once;
  // Changes the file once, from whichever worker first reports bytes. Events at 0 are passed over
  // so that the change falls after sending has begun.
  mo.listener = [&](int64_t, int64_t consumed) {
    if (consumed == 0) return;
    std::call_once(once, [&] {
      // Sets only the modification time and leaves access time, size and content alone, so the
      // time by itself must be enough to stop the completion.
      struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
      utimensat(AT_FDCWD, file.c_str(), times, 0);
    });
  };
  auto up = Client(store)->UploadFileInParts("bkt", "a.fq", file, mo);
  ASSERT_FALSE(up.has_value());
  EXPECT_EQ(up.error().message, "tos: source file changed during upload: " + file);
  EXPECT_EQ(store.Count(StoreOp::Complete), 0u);
  EXPECT_FALSE(store.Object("bkt", "a.fq").has_value());
  // The parts sent belong to a file state that is gone, so the upload is closed and no checkpoint
  // remains to resume from.
  EXPECT_EQ(store.OpenUploads(), 0u);
  EXPECT_TRUE(Checkpoints().empty());
}

}  // namespace
}  // namespace transfer_test
