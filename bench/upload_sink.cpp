// The server of bench/upload.sh: one that keeps up with any client on
// 127.0.0.1, so that the rates measure the client. It reads each request
// body in pieces of 1 MiB and discards it, counting its bytes and its zero
// bytes (the benchmark's source is a sparse file, so every byte of it reads
// as zero and a whole upload shows as that many zeros); the fakes of the
// tests hash every byte behind cpp-httplib's 4 KiB reads and would be
// measured instead.
//   upload_sink --rules FILE [--log FILE]   the platform: answers from rules,
//                                           as fake_platform gives them
//   upload_sink --store [--log FILE]        the object store: put object and
//                                           multipart uploads, any bucket and key
// Prints the port it listens on (127.0.0.1) and serves until it is ended;
// with --log it then writes each request to FILE, one JSON a line: method,
// path, query, op (store), status, chunked, body_size, body_zeros.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "client/text.h"
#include "jsonv/json.h"
#include "support/fake_platform_internal.h"
#include "upload_sink_http.h"

namespace {

using sink::Body;
using sink::Request;

struct Reply {
  int status = 200;
  std::string body{};
  fake::Headers headers{};
  std::string content_type = "application/json";
};

struct Logged {
  std::string method, path, query, op;
  int status = 0;
  bool chunked = false;
  int64_t size = 0, zeros = 0;
};

std::mutex mu;
std::vector<Logged> logged;
fake::FakePlatform::State platform;  // the rules (--rules)
int next_upload = 1;

std::string JsonText(std::initializer_list<std::pair<const char*, std::string>> members) {
  jsonv::Object o = jsonv::Object::Record();
  for (const auto& [k, v] : members) o.set(k, v);
  return jsonv::Write(jsonv::Value(std::move(o)));
}

// The object store's operations, told apart as the store tells them.
Reply Store(const Request& r, const client::Query& q, Logged& log) {
  auto has = [&](const char* k) { return q.count(k) > 0; };
  const size_t slash = r.path.find('/', 1);
  const std::string bucket = r.path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
  const std::string key = slash == std::string::npos ? "" : r.path.substr(slash + 1);
  if (r.method == "PUT" && has("partNumber") && has("uploadId")) {
    log.op = "UploadPart";
    return {200, "", {{"ETag", "\"" + q.at("partNumber").front() + "-" + std::to_string(log.size) + "\""}}};
  }
  if (r.method == "PUT" && q.empty()) {
    log.op = "PutObject";
    return {200, "", {{"ETag", "\"sink\""}}};
  }
  if (r.method == "POST" && has("uploads") && q.size() == 1) {
    log.op = "CreateMultipartUpload";
    std::lock_guard lock(mu);
    return {200, JsonText({{"Bucket", bucket}, {"Key", key}, {"UploadId", "sink-" + std::to_string(next_upload++)}})};
  }
  if (r.method == "POST" && has("uploadId") && q.size() == 1) {
    log.op = "CompleteMultipartUpload";
    return {200, JsonText({{"Bucket", bucket}, {"Key", key}, {"ETag", "\"sink-multipart\""}})};
  }
  if (r.method == "DELETE" && has("uploadId") && q.size() == 1) {
    log.op = "AbortMultipartUpload";
    return {204};
  }
  log.op = "Unknown";
  return {400, JsonText({{"Code", "InvalidRequest"}, {"Message", "no such operation"}})};
}

Reply Platform(const Request& r, const client::Query& q, const Body& body) {
  fake::LoggedRequest req;
  req.method = r.method;
  req.path = r.path;
  req.target = r.target;
  req.raw_query = r.query;
  req.query = q;
  req.headers = r.headers;
  req.body = body.kept;
  req.chunked = r.chunked;
  fake::Answer a = platform.Handle(std::move(req));
  return {a.status, std::move(a.body), std::move(a.headers), std::move(a.content_type)};
}

void Serve(int fd, bool store) {
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sink::Conn conn(fd);
  Request r;
  while (conn.ReadRequest(r)) {
    Body body;
    if (r.expect_continue && !conn.Send("HTTP/1.1 100 Continue\r\n\r\n")) break;
    if (!conn.ReadBody(r, body)) break;
    const client::Query q = client::ParseQuery(r.query);
    Logged log{r.method, r.path, r.query, "", 0, r.chunked, body.size, body.zeros};
    Reply reply = store ? Store(r, q, log) : Platform(r, q, body);
    log.status = reply.status;
    {
      std::lock_guard lock(mu);
      logged.push_back(std::move(log));
    }
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + fake::ReasonPhrase(reply.status) + "\r\n";
    head += "Content-Type: " + reply.content_type + "\r\nContent-Length: " + std::to_string(reply.body.size()) + "\r\n";
    for (const auto& [k, v] : reply.headers) head += k + ": " + v + "\r\n";
    if (r.close) head += "Connection: close\r\n";
    if (!conn.Send(head + "\r\n" + reply.body) || r.close) break;
  }
  ::close(fd);
}

void WriteLog(const std::string& file) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  std::lock_guard lock(mu);
  for (const auto& l : logged) {
    jsonv::Object o = jsonv::Object::Record();
    o.set("method", l.method);
    o.set("path", l.path);
    o.set("query", l.query);
    o.set("op", l.op);
    o.set("status", static_cast<long long>(l.status));
    o.set("chunked", l.chunked);
    o.set("body_size", static_cast<long long>(l.size));
    o.set("body_zeros", static_cast<long long>(l.zeros));
    out << jsonv::Write(jsonv::Value(std::move(o))) << "\n";
  }
}

int Usage() {
  std::cerr << "usage: upload_sink --rules FILE [--log FILE] | --store [--log FILE]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string rules_file, log_file;
  bool store = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rules") == 0 && i + 1 < argc) {
      rules_file = argv[++i];
    } else if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc) {
      log_file = argv[++i];
    } else if (std::strcmp(argv[i], "--store") == 0) {
      store = true;
    } else {
      return Usage();
    }
  }
  if (store == !rules_file.empty()) return Usage();
  if (!store) {
    std::ifstream in(rules_file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto rules = fake::ParseRules(text.str());
    if (!in || !rules) {
      std::cerr << "upload_sink: " << (in ? rules.error() : "cannot read " + rules_file) << "\n";
      return 1;
    }
    for (auto& rule : *rules) platform.rules.push_back({std::move(rule)});
  }
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);  // every thread started below inherits the mask

  const int listener = sink::Listen();
  if (listener < 0) {
    std::cerr << "upload_sink: cannot listen on 127.0.0.1\n";
    return 1;
  }
  std::cout << sink::PortOf(listener) << std::endl;
  std::thread([listener, store] {
    for (;;) {
      const int fd = ::accept(listener, nullptr, nullptr);
      if (fd >= 0) std::thread(Serve, fd, store).detach();
    }
  }).detach();
  int sig = 0;
  sigwait(&set, &sig);
  {
    std::lock_guard lock(platform.mu);
    for (const auto& problem : platform.Problems()) std::cerr << "upload_sink: " << problem << "\n";
  }
  if (!log_file.empty()) WriteLog(log_file);
  // Connections may still be open on their threads: end without waiting.
  std::cout.flush();
  std::_Exit(0);
}
