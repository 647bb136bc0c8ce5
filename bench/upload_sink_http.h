#pragma once
// The HTTP/1.1 side of bench/upload_sink: requests read from a connection
// with bodies of a length or chunked, passed through a buffer of 1 MiB and
// counted, not kept.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sink {

struct Request {
  std::string method;
  std::string target;  // as sent
  std::string path;    // the target up to "?"
  std::string query;   // after "?", as sent
  std::vector<std::pair<std::string, std::string>> headers;
  int64_t content_length = 0;
  bool chunked = false;
  bool expect_continue = false;
  bool close = false;  // Connection: close
};

// What a body brought: its bytes, how many of them were zero, and the first
// kKept of them (small bodies whole).
struct Body {
  static constexpr size_t kKept = size_t{64} << 10;
  int64_t size = 0;
  int64_t zeros = 0;
  std::string kept;
  void Add(const char* data, size_t n);
};

// The zero bytes among `n`.
int64_t CountZeros(const char* data, size_t n);

class Conn {
 public:
  explicit Conn(int fd) : fd_(fd), buf_(size_t{1} << 20) {}

  // The next request's head; false when the peer has gone or sent no HTTP.
  bool ReadRequest(Request& r);
  // Its body, of the length the head gave or chunked.
  bool ReadBody(const Request& r, Body& body);
  bool Send(std::string_view data);

 private:
  bool Fill();  // more bytes after what the buffer holds; false at the end
  bool ReadLine(std::string& line);
  bool ReadBytes(int64_t n, Body& body);

  int fd_;
  std::vector<char> buf_;
  size_t begin_ = 0;  // the unread bytes are [begin_, end_)
  size_t end_ = 0;
};

// A socket listening on 127.0.0.1 on a free port; -1 on failure.
int Listen();
int PortOf(int fd);

}  // namespace sink
