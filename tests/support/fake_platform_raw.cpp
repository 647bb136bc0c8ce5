// The raw-socket server of the fake platform: answers written by hand so that
// they can break off as a test needs; one request per connection unless
// connections are kept alive.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "client/text.h"
#include "support/fake_platform_internal.h"
#include "support/socket_compat.h"

namespace fake {
namespace {

// A connection's socket never blocks: a call that must wait waits in poll, a
// slice at a time, and gives up once the server stops. Under Wine a send
// blocked on a client that went away was never woken, not even by the
// shutdown of the socket, and the server's end waited for it for good.
bool WaitFor(int fd, short event, const std::atomic<bool>& stop) {
  if (!testsupport::WouldBlock() || stop) return false;
  pollfd p{};
  p.fd = fd;
  p.events = event;
  testsupport::PollSockets(&p, 1, 20);
  return true;
}

bool SendAll(int fd, std::string_view data, const std::atomic<bool>& stop) {
  while (!data.empty()) {
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n > 0) {
      data.remove_prefix(static_cast<size_t>(n));
    } else if (n == 0 || !WaitFor(fd, POLLOUT, stop)) {
      return false;
    }
  }
  return true;
}

// Some bytes of the request; 0 when the peer goes away or the server stops.
ssize_t RecvSome(int fd, char* buf, size_t size, const std::atomic<bool>& stop) {
  for (;;) {
    ssize_t n = ::recv(fd, buf, size, 0);
    if (n >= 0) return n;
    if (!WaitFor(fd, POLLIN, stop)) return 0;
  }
}

// Reads one request (head and a Content-Length body); false when the peer
// goes away first.
bool ReadRequest(int fd, LoggedRequest& out, const std::atomic<bool>& stop) {
  std::string buf;
  char chunk[4096];
  size_t head_end;
  while ((head_end = buf.find("\r\n\r\n")) == std::string::npos) {
    ssize_t n = RecvSome(fd, chunk, sizeof chunk, stop);
    if (n <= 0) return false;
    buf.append(chunk, static_cast<size_t>(n));
  }
  std::string head = buf.substr(0, head_end);
  std::string body = buf.substr(head_end + 4);
  size_t line_end = head.find("\r\n");
  std::string first = head.substr(0, line_end);
  size_t sp1 = first.find(' '), sp2 = first.rfind(' ');
  if (sp1 == std::string::npos || sp2 == sp1) return false;
  out.method = first.substr(0, sp1);
  std::string target = first.substr(sp1 + 1, sp2 - sp1 - 1);
  out.target = target;
  size_t q = target.find('?');
  out.path = target.substr(0, q);
  if (q != std::string::npos) out.raw_query = target.substr(q + 1);
  out.query = client::ParseQuery(out.raw_query);
  size_t content_length = 0;
  size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
  while (pos < head.size()) {
    size_t end = head.find("\r\n", pos);
    if (end == std::string::npos) end = head.size();
    std::string line = head.substr(pos, end - pos);
    pos = end + 2;
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    std::string value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    out.headers.emplace_back(name, value);
    if (strcasecmp(name.c_str(), "Content-Length") == 0) content_length = std::stoul(value);
  }
  while (body.size() < content_length) {
    ssize_t n = RecvSome(fd, chunk, sizeof chunk, stop);
    if (n <= 0) return false;
    body.append(chunk, static_cast<size_t>(n));
  }
  out.body = body;
  return true;
}

// A generated body, cut off where the answer says; true when it went out whole.
bool SendGenerated(int fd, const Answer& a, const std::atomic<bool>& stop) {
  const int64_t end = a.cut_after >= 0 ? std::min(a.cut_after, a.generated_bytes) : a.generated_bytes;
  for (int64_t sent = 0; sent < end;) {
    const bool held = a.hold && a.hold_at > sent;
    const int64_t upto = held ? std::min(end, a.hold_at) : end;
    std::string_view piece = PatternPiece(sent, static_cast<size_t>(upto - sent));
    if (!SendAll(fd, piece, stop)) return false;
    sent += static_cast<int64_t>(piece.size());
    if (held && sent == a.hold_at) a.hold();
  }
  return end == a.generated_bytes;
}

class RawServer : public FakePlatform::Server {
 public:
  RawServer(std::shared_ptr<FakePlatform::State> state, const Options& opts)
      : state_(std::move(state)), keep_alive_(opts.keep_alive) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&one), sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(opts.port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(listen_fd_, 64) == 0) {
      socklen_t len = sizeof addr;
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
      port_ = ntohs(addr.sin_port);
    }
    thread_ = std::thread([this] { Loop(); });
  }
  ~RawServer() override {
    stop_ = true;
    thread_.join();
    {
      // Wake the connections still waiting for a request.
      std::lock_guard lock(mu_);
      for (const auto& c : conns_) {
        if (c->fd >= 0) ::shutdown(c->fd, SHUT_RDWR);
      }
    }
    for (auto& c : conns_) c->thread.join();
    testsupport::CloseSocket(listen_fd_);
  }
  int port() const override { return port_; }

 private:
  struct Conn {
    int fd = -1;  // -1 once closed; changed only under mu_
    std::thread thread;
  };

  void Loop() {
    while (!stop_) {
      pollfd p{};
      p.fd = listen_fd_;
      p.events = POLLIN;
      if (testsupport::PollSockets(&p, 1, 20) <= 0) continue;
      int fd = ::accept(listen_fd_, nullptr, nullptr);
      if (fd < 0) continue;
      testsupport::SetNonBlocking(fd);
      // Each connection has a thread of its own, so a client may open a new
      // connection while an earlier one is kept alive.
      auto conn = std::make_unique<Conn>();
      conn->fd = fd;
      Conn* c = conn.get();
      std::lock_guard lock(mu_);
      conns_.push_back(std::move(conn));
      c->thread = std::thread([this, c] { ServeConnection(c); });
    }
  }

  void ServeConnection(Conn* c) {
    int fd;
    {
      std::lock_guard lock(mu_);
      fd = c->fd;
    }
    while (Serve(fd) && keep_alive_ && !stop_) {
    }
    std::lock_guard lock(mu_);
    testsupport::CloseSocket(fd);
    c->fd = -1;
  }

  // Serves one request; true when its whole answer went out and the
  // connection may carry another.
  bool Serve(int fd) {
    LoggedRequest req;
    if (!ReadRequest(fd, req, stop_)) return false;
    Answer a = state_->Handle(std::move(req));
    if (a.delay.count() > 0) std::this_thread::sleep_for(a.delay);
    if (a.misbehave == Misbehave::CloseBeforeAnswer) return false;
    const bool generated = a.generated_bytes >= 0;
    if (!a.raw_head.empty()) {
      if (!SendAll(fd, a.raw_head, stop_)) return false;
      if (generated) {
        SendGenerated(fd, a, stop_);
      } else {
        SendAll(fd, a.body, stop_);
      }
      return false;
    }
    std::string head = "HTTP/1.1 " + std::to_string(a.status) + " " + ReasonPhrase(a.status) + "\r\n";
    head += "Content-Type: " + a.content_type + "\r\n";
    // An answer that names its own Content-Length (one or several, true or
    // not) is sent with those alone.
    const bool own_length = std::any_of(a.headers.begin(), a.headers.end(),
                                        [](const auto& h) { return strcasecmp(h.first.c_str(), "Content-Length") == 0; });
    if (!own_length && a.misbehave != Misbehave::CloseDelimited) {
      head += "Content-Length: " + std::to_string(generated ? a.generated_bytes : static_cast<int64_t>(a.body.size())) +
              "\r\n";
    }
    if (!keep_alive_) head += "Connection: close\r\n";
    for (const auto& [k, v] : a.headers) head += k + ": " + v + "\r\n";
    head += "\r\n";
    if (a.misbehave == Misbehave::SlowAnswer) {
      for (char c : head + a.body) {
        if (stop_ || !SendAll(fd, std::string_view(&c, 1), stop_)) return false;
        std::this_thread::sleep_for(a.byte_interval);
      }
      return false;
    }
    if (!SendAll(fd, head, stop_)) return false;
    if (a.misbehave == Misbehave::ResetAfterCut) {
      SendGenerated(fd, a, stop_);
      // Closed with a zero linger time, the connection ends with a reset.
      linger abort{};
      abort.l_onoff = 1;
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
      return false;
    }
    // A body without a length ends only where the connection closes.
    if (generated) return SendGenerated(fd, a, stop_) && a.misbehave != Misbehave::CloseDelimited;
    switch (a.misbehave) {
      case Misbehave::CloseDelimited:
        SendAll(fd, a.body, stop_);
        return false;
      case Misbehave::TruncatedBody:
        SendAll(fd, std::string_view(a.body).substr(0, a.body.size() / 2), stop_);
        return false;
      case Misbehave::SlowBody:
        for (char c : a.body) {
          if (stop_ || !SendAll(fd, std::string_view(&c, 1), stop_)) return false;
          std::this_thread::sleep_for(a.byte_interval);
        }
        return false;
      default:
        return SendAll(fd, a.body, stop_);
    }
  }

  std::shared_ptr<FakePlatform::State> state_;
  const bool keep_alive_;
  int listen_fd_ = -1;
  int port_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mu_;
  std::vector<std::unique_ptr<Conn>> conns_;
};

}  // namespace

std::unique_ptr<FakePlatform::Server> StartRawServer(std::shared_ptr<FakePlatform::State> state, const Options& opts) {
  return std::make_unique<RawServer>(std::move(state), opts);
}

const char* ReasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

}  // namespace fake
