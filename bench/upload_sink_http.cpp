/*
 * Reads HTTP/1.1 requests from a socket through one buffer per connection and sends bytes back.
 * ReadRequest parses a head line by line, then ReadBody takes the body from the same buffer, by
 * length or by chunks, and hands each piece to Body::Add to be counted. Bytes read past the end of
 * a line or body stay in the buffer for the next call. ReadBody must therefore follow each
 * ReadRequest, with the Request it filled, or body bytes would be parsed as the next head.
 */
#include "upload_sink_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <strings.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace sink {
namespace {

// Limits both the unread bytes searched for a line end and the sum of a head's line lengths.
constexpr size_t kMaxHead = size_t{64} << 10;

// Lowercases only the value, so token must be given in lower case.
bool HasToken(const std::string& value, const char* token) {
  std::string lower = value;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find(token) != std::string::npos;
}

}  // namespace

int64_t CountZeros(const char* data, size_t n) {
  int64_t zeros = 0;
  size_t i = 0;
  // 32 bytes at a time: a block of zeros, the whole of a sparse file, costs
  // one test; any other block is counted byte by byte.
  for (; i + 32 <= n; i += 32) {
    // memcpy lets data start at any alignment. With n = 70, two blocks are tested here and the
    // last six bytes fall to the loop below.
    uint64_t w[4];
    std::memcpy(w, data + i, sizeof w);
    if ((w[0] | w[1] | w[2] | w[3]) == 0) {
      zeros += 32;
      continue;
    }
    for (size_t k = 0; k < 32; ++k) zeros += data[i + k] == 0 ? 1 : 0;
  }
  for (; i < n; ++i) zeros += data[i] == 0 ? 1 : 0;
  return zeros;
}

void Body::Add(const char* data, size_t n) {
  size += static_cast<int64_t>(n);
  zeros += CountZeros(data, n);
  // Only the kept copy is capped: with 65,000 bytes kept, a piece of 1,000 adds 536, while size
  // and zeros count it whole.
  if (kept.size() < kKept) kept.append(data, std::min(n, kKept - kept.size()));
}

// Unread bytes move to the front only when the buffer's end is reached, so offsets into it may be
// stale after a call. Callers must leave room, since a recv of zero bytes would look like the end:
// ReadBytes calls this with nothing unread, ReadLine with at most kMaxHead.
bool Conn::Fill() {
  if (begin_ == end_) {
    begin_ = end_ = 0;
  } else if (end_ == buf_.size()) {
    std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  const ssize_t n = ::recv(fd_, buf_.data() + end_, buf_.size() - end_, 0);
  if (n <= 0) return false;
  end_ += static_cast<size_t>(n);
  return true;
}

bool Conn::ReadLine(std::string& line) {
  for (size_t from = begin_;;) {
    const char* start = buf_.data() + begin_;
    const char* nl = static_cast<const char*>(std::memchr(buf_.data() + from, '\n', end_ - from));
    if (nl != nullptr) {
      line.assign(start, nl);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      begin_ = static_cast<size_t>(nl - buf_.data()) + 1;
      return true;
    }
    if (end_ - begin_ > kMaxHead) return false;
    const size_t seen = end_ - begin_;
    if (!Fill()) return false;
    // Resumes after the bytes already searched, counted from begin_ because Fill may have moved
    // them.
    from = begin_ + seen;
  }
}

bool Conn::ReadRequest(Request& r) {
  r = Request();
  std::string line;
  if (!ReadLine(line)) return false;
  // The first and last spaces bound the target: "GET /a?b=1 HTTP/1.1" has them at 3 and 10, giving
  // the six characters "/a?b=1", path "/a" and query "b=1".
  const size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
  if (sp1 == std::string::npos || sp2 == sp1) return false;
  r.method = line.substr(0, sp1);
  r.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const size_t q = r.target.find('?');
  r.path = r.target.substr(0, q);
  if (q != std::string::npos) r.query = r.target.substr(q + 1);
  size_t head = line.size();
  while (ReadLine(line) && !line.empty()) {
    head += line.size();
    if (head > kMaxHead) return false;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    // For an empty value the search returns npos; the clamp to the line's size makes substr return
    // "" instead of throwing.
    std::string value = line.substr(std::min(line.find_first_not_of(' ', colon + 1), line.size()));
    if (strcasecmp(name.c_str(), "Content-Length") == 0) r.content_length = std::strtoll(value.c_str(), nullptr, 10);
    if (strcasecmp(name.c_str(), "Transfer-Encoding") == 0) r.chunked = HasToken(value, "chunked");
    if (strcasecmp(name.c_str(), "Expect") == 0) r.expect_continue = HasToken(value, "100-continue");
    if (strcasecmp(name.c_str(), "Connection") == 0) r.close = HasToken(value, "close");
    r.headers.emplace_back(std::move(name), std::move(value));
  }
  // A failed ReadLine leaves the previous, non-empty line in place, so an empty one proves that
  // the blank line ending the head was read.
  return line.empty();
}

bool Conn::ReadBytes(int64_t n, Body& body) {
  while (n > 0) {
    if (begin_ == end_ && !Fill()) return false;
    const size_t take = std::min(static_cast<size_t>(n), end_ - begin_);
    body.Add(buf_.data() + begin_, take);
    begin_ += take;
    n -= static_cast<int64_t>(take);
  }
  return true;
}

bool Conn::ReadBody(const Request& r, Body& body) {
  // Chunked framing takes precedence over any Content-Length; with neither header the length is 0
  // and nothing is read.
  if (!r.chunked) return ReadBytes(r.content_length, body);
  std::string line;
  for (;;) {
    if (!ReadLine(line)) return false;
    char* end = nullptr;
    // Sizes are hexadecimal and parsing stops at the first other character, so "1a;x=1" gives 26
    // and the extension is ignored.
    const int64_t size = std::strtoll(line.c_str(), &end, 16);
    if (end == line.c_str() || size < 0) return false;
    if (size == 0) break;
    if (!ReadBytes(size, body) || !ReadLine(line) || !line.empty()) return false;
  }
  // Skips trailer lines up to the blank one, so that the next request starts at its own first
  // line.
  while (ReadLine(line) && !line.empty()) {
  }
  return line.empty();
}

bool Conn::Send(std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE that
    // would end the process. send may take only part of the data, hence the loop.
    const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

int Listen() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  // The port stays 0, which lets the system choose a free one; PortOf then reads it back.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) return -1;
  return fd;
}

int PortOf(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return -1;
  return ntohs(addr.sin_port);
}

}  // namespace sink
