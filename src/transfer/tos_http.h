#pragma once
// One connection to the object store: a libcurl handle kept for a series of
// requests (so a part worker sends all its parts on the connection it
// opened), with TLS always verified, no proxy, no redirects followed and the
// path sent exactly as given.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "transfer/tos_sign.h"

namespace transfer::tos {

// A request body: bytes in memory, or `length` bytes of an open file from
// `offset`, read with pread as they go out (so several workers can read one
// file through their own descriptors, and an attempt again reads the slice
// afresh).
struct Body {
  std::string_view data;
  int fd = -1;
  int64_t offset = 0;
  int64_t length = 0;
  bool from_file() const { return fd >= 0; }
  int64_t size() const { return from_file() ? length : static_cast<int64_t>(data.size()); }
};

struct Exchange {
  std::string method;  // PUT, POST or DELETE
  std::string url;
  Pairs headers;
  const Body* body = nullptr;
  // Open a new connection for it: a request that must not run twice is then
  // never sent again by libcurl on its own (it does so when a kept
  // connection turns out dead before answering).
  bool fresh_connection = false;
  // Called with the bytes of the body handed to the network, and with a
  // negative count when the body starts over.
  std::function<void(int64_t delta)> on_sent;
};

struct Answer {
  int status = 0;
  Pairs headers;
  std::string body;  // at most 1 MiB of it
  // The first value of a header, name without regard to case; "" when absent.
  std::string Header(std::string_view name) const;
};

struct SendError {
  // Whether trying again may help: false for a file that could not be read
  // and for a TLS peer that failed verification.
  bool retryable = true;
  std::string message;
};

class Connection {
 public:
  Connection() = default;
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Sends the request and reads the whole answer; an error means no (whole)
  // answer came. Needs libcurl loaded (platform::Curl()).
  tl::expected<Answer, SendError> Send(const Exchange& ex);

 private:
  void* easy_ = nullptr;
};

}  // namespace transfer::tos
