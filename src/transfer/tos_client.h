#pragma once
// The TOS client behind transfer::NewTosClient: signed requests with
// retries, the single put and the multipart upload.
#include <functional>
#include <mutex>
#include <string>

#include "transfer/object_store.h"
#include "transfer/tos_endpoint.h"
#include "transfer/tos_http.h"
#include "transfer/tos_sign.h"

namespace transfer::tos {

// One request to the store.
struct Call {
  std::string what;  // names the request in errors: "put object", "upload part 3"
  std::string method;
  std::string bucket;
  std::string key;
  Pairs query;
  std::string content_type;  // sent (and signed) when not empty
  const Body* body = nullptr;
  // Whether the request may be sent again after no answer came: false for
  // one that must not run twice, which then also goes on a new connection.
  // A 5xx or 429 answer is retried either way: the store refused the work.
  bool idempotent = true;
  std::function<void(int64_t delta)> on_sent;
};

class TosClient : public ObjectStore {
 public:
  TosClient(StoreOptions opts, Endpoint ep);

  tl::expected<void, StoreError> PutFile(const std::string& bucket, const std::string& key,
                                         const std::string& path) override;
  tl::expected<void, StoreError> UploadFileInParts(const std::string& bucket, const std::string& key,
                                                   const std::string& path, const MultipartOptions& opts) override;

  // Signs and sends the call on `conn`, again after no answer (when
  // idempotent), a 5xx or a 429, at most max_retries times with growing
  // waits. A 2xx answer is the result; any other is a StoreError.
  tl::expected<Answer, StoreError> Perform(Connection& conn, const Call& call);
  // Perform on the client's own connection, one call at a time.
  tl::expected<Answer, StoreError> PerformMain(const Call& call);
  void Debug(const std::string& line);

 private:
  StoreOptions opts_;
  Endpoint ep_;
  std::mutex debug_mu_;
  std::mutex main_mu_;
  Connection main_;
};

// An error of our own side: "tos: " and the text.
StoreError LocalError(const std::string& text);
// The error an answer of the store stands for: "tos: HTTP 403 AccessDenied: ...".
StoreError AnswerError(const Answer& answer);
// A refusal that no retry or later run changes: a 4xx answer but 429.
bool IsRefusal(const StoreError& e);

}  // namespace transfer::tos
