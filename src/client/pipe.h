#pragma once
// A synchronous in-memory pipe between a thread that produces a request body
// and the request that sends it:
//
//   client::BodyPipe pipe;
//   std::thread writer([&] {
//     auto ok = pipe.Write(bytes);          // waits until the request took them
//     pipe.CloseWrite(ok ? "" : ok.error());
//   });
//   http.Do(ctx, "POST", path, {client::WithRawBody(type, pipe.Reader())});
//   pipe.CloseRead();                       // a writer still waiting fails at once
//   writer.join();
//
// Each Write waits until the reader has taken all of its bytes, so nothing
// queues up in memory beyond the one piece being handed over. Either end may
// close: after CloseRead every Write fails (a writer never stays blocked on a
// request that has ended); after CloseWrite the reader sees the end of the
// body, or the error text the writer closed with.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "client/transport.h"

namespace client {

class BodyPipe {
 public:
  // Hands `bytes` to the reader and waits until it has taken them all.
  // Fails with "write on closed pipe" once either end is closed.
  tl::expected<void, std::string> Write(std::string_view bytes);
  // Ends the body: the reader sees its end, or `error` when it is not empty.
  // Only the first close counts.
  void CloseWrite(std::string error = "");

  // Up to `cap` bytes of the piece being handed over, waiting for one; 0 at
  // the end of the body; the writer's error text when it closed with one;
  // "read on closed pipe" after CloseRead.
  tl::expected<size_t, std::string> Read(char* buf, size_t cap);
  // Nothing more is read: a waiting Write and every later one fail.
  void CloseRead();

  // Read as a request body reader; the pipe must outlive the request.
  BodyReader Reader();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::string_view pending_;  // what the current Write still offers
  bool write_closed_ = false;
  std::string write_error_;
  bool read_closed_ = false;
};

}  // namespace client
