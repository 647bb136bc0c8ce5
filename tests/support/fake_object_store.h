#pragma once
// A stand-in for the cloud's object store, for tests and benchmarks.
//
//   fake::FakeObjectStore store;                    // 127.0.0.1, port 0
//   ... make the client with store.Endpoint() and store.options() ...
//   store.AddFault({.op = fake::StoreOp::UploadPart, .part = 2, .status = 500});
//   EXPECT_EQ(store.Count(fake::StoreOp::UploadPart, 2), 2u);
//   EXPECT_EQ(store.Object("bkt", "a.fq")->sha256, want);
//
// Buckets are addressed in the path (/{bucket}/{key}). Five operations: put
// object, create a multipart upload (POST ?uploads=), upload a part (PUT
// ?partNumber=N&uploadId=U), complete it (POST ?uploadId=U with the part
// list) and abort it (DELETE ?uploadId=U). Every request must carry a valid
// TOS4-HMAC-SHA256 signature of the configured key (403
// SignatureDoesNotMatch otherwise) and the configured security token (403
// InvalidSecurityToken); the signature check can be switched off for a
// benchmark. Failures answer JSON {"Code","Message"}; a request that is no
// known operation gets 400 InvalidRequest.
//
// Faults are scripted per operation: a status for the n-th matching request
// (or every one), or a connection dropped after N bytes of the body. While a
// dropping fault is scripted, every answer closes its connection: a client
// then never sends on a kept connection that the store dropped, which libcurl
// would quietly send again on a new one, and each attempt is one request. Every
// request is logged with its headers (Authorization shown only as "valid",
// "invalid" or "unchecked"), the size and SHA-256 of its body and the status
// it got.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fake {

enum class StoreOp { PutObject, CreateUpload, UploadPart, Complete, Abort, Unknown };
const char* StoreOpName(StoreOp op);

struct StoreFault {
  StoreOp op = StoreOp::UploadPart;
  int part = 0;  // UploadPart: only requests for this part number; 0: any
  int nth = 1;   // the n-th matching request, from 1; 0: every one
  // Answer with this status and {"Code": code, "Message": message} ...
  int status = 0;
  std::string code = "InternalError";
  std::string message = "scripted fault";
  // ... or, when 0 or more, drop the connection after reading this many
  // bytes of the body, without any answer.
  int64_t close_after = -1;
};

struct StoreRequest {
  StoreOp op = StoreOp::Unknown;
  int part = 0;  // the partNumber of an UploadPart; 0 for other requests
  std::string method;
  std::string path;   // as sent (percent-encoded)
  std::string query;  // as sent
  std::vector<std::pair<std::string, std::string>> headers;
  int64_t body_size = 0;  // bytes read (fewer than sent when dropped)
  std::string body_sha256;
  int status = 0;  // 0: the connection was dropped
  int client_port = 0;  // tells the client's connections apart

  // First value of a header, name without regard to case; "" when absent.
  std::string Header(std::string_view name) const;
};

struct StoredObject {
  int64_t size = 0;
  std::string sha256;  // of the whole object; empty for a multipart one when data is not kept
};

struct ObjectStoreOptions {
  std::string access_key_id = "AKLTfake";
  std::string secret_access_key = "fake/secret+key";
  std::string security_token = "fake-sts-token";  // empty: none may be sent
  std::string region = "cn-fake";
  bool check_signature = true;
  // Keep the bytes of uploaded parts, so a completed object has its SHA-256.
  bool keep_data = true;
  int port = 0;  // 0: any free port
};

class FakeObjectStore {
 public:
  explicit FakeObjectStore(ObjectStoreOptions opts = {});
  ~FakeObjectStore();
  FakeObjectStore(const FakeObjectStore&) = delete;
  FakeObjectStore& operator=(const FakeObjectStore&) = delete;

  int port() const;
  // "http://127.0.0.1:PORT".
  std::string Endpoint() const;
  const ObjectStoreOptions& options() const;

  void AddFault(StoreFault fault);
  void ClearFaults();

  std::vector<StoreRequest> Requests() const;
  // Requests of one operation (of one part for UploadPart when `part` is not 0).
  size_t Count(StoreOp op, int part = 0) const;
  std::optional<StoredObject> Object(const std::string& bucket, const std::string& key) const;
  // Multipart uploads created and neither completed nor aborted.
  size_t OpenUploads() const;

  struct State;

 private:
  class Server;
  ObjectStoreOptions opts_;
  std::shared_ptr<State> state_;
  std::unique_ptr<Server> server_;
};

// Checks a request's TOS4-HMAC-SHA256 signature and security token against
// `opts`: empty when they hold, else the error code and message to answer
// 403 with. `raw_path` and `raw_query` as sent; header names without regard
// to case.
struct AuthFailure {
  std::string code;
  std::string message;
};
std::optional<AuthFailure> CheckStoreAuth(const ObjectStoreOptions& opts, const std::string& method,
                                          const std::string& raw_path, const std::string& raw_query,
                                          const std::vector<std::pair<std::string, std::string>>& headers);

}  // namespace fake
