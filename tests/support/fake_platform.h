#pragma once
// A stand-in for the platform's HTTP API, for tests and benchmarks.
//
//   fake::FakePlatform fp;                       // listens on 127.0.0.1, port 0
//   fp.On("GET", "/api/user/info", fake::Answer::Json(R"({"code":0,"data":{}})"));
//   ... point the client at fp.BaseURL() ...
//   EXPECT_EQ(fp.Count("GET", "/api/user/info"), 1u);
//   EXPECT_EQ(fp.Requests()[0].Header("X-Client-App"), "vorn");
//
// Answers come from rules (method, path, optional query values). A rule holds
// a queue of answers: each matching request takes the next one and the last
// one repeats. Every request is logged. A request no rule matches gets 404
// with {"code":404,"msg":"no rule for METHOD PATH"} and fails the running
// test when the fake goes away: a test that means to reach an unknown path
// says so with a rule of its own (fake::NoRuleAnswer gives that same 404).
// fp.ExpectEveryRuleUsed() also fails the test for each rule no request used.
//
// Two modes: the normal one serves with cpp-httplib (keep-alive, chunked and
// gzip as a real server does; optionally over TLS). The raw-socket mode writes
// answers by hand (one request per connection unless kept alive) and can
// misbehave as no well-made server does: close the connection before
// answering, send a body byte by byte, or stop half-way through the body.
#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

namespace fake {

using Headers = std::vector<std::pair<std::string, std::string>>;

enum class Misbehave {
  None,
  CloseBeforeAnswer,  // read the request, then close without a byte
  SlowBody,           // full Content-Length, body one byte per `byte_interval`
  TruncatedBody,      // full Content-Length, then half the body, then close
  SlowAnswer,         // the whole answer, head included, one byte per `byte_interval`
};

struct Answer {
  int status = 200;
  Headers headers;
  std::string body;
  std::string content_type = "application/json";
  std::chrono::milliseconds delay{0};  // before answering
  Misbehave misbehave = Misbehave::None;  // raw-socket mode only
  std::chrono::milliseconds byte_interval{100};

  static Answer Json(std::string body, int status = 200) {
    Answer a;
    a.status = status;
    a.body = std::move(body);
    return a;
  }
  static Answer Text(std::string body, int status, std::string content_type = "text/html") {
    Answer a = Json(std::move(body), status);
    a.content_type = std::move(content_type);
    return a;
  }
  // {"code":code,"msg":msg} with status 200.
  static Answer Code(long code, std::string_view msg = "");
  Answer& Header(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
  }
};

struct Rule {
  std::string method;  // "" matches every method
  std::string path;
  std::map<std::string, std::string> query;  // each key must carry this value
  std::deque<Answer> answers;
  std::string body_has{};    // when set, the body must hold this text
  std::string body_lacks{};  // when set, the body must not hold this text
};

// One part of a multipart/form-data body as the server read it.
struct FormPart {
  std::string name;
  std::string filename;      // empty for a plain field
  std::string content_type;  // empty when the part has none
  std::string data;          // its bytes
};

struct LoggedRequest {
  std::string method;
  std::string path;
  std::string raw_query;
  std::map<std::string, std::vector<std::string>> query;
  Headers headers;
  std::string body;  // empty for a multipart/form-data body, which is logged as its parts
  std::vector<FormPart> parts;  // normal mode only

  // First value of a header (name without regard to case); "" when absent.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
};

// The 404 a request without a rule gets.
Answer NoRuleAnswer(std::string_view method, std::string_view path);

struct Options {
  bool raw_socket = false;
  // Serve TLS with this certificate and key (PEM files); normal mode only.
  std::string cert_file;
  std::string key_file;
  int port = 0;  // 0: any free port
  // Keep connections open between requests. Off by default: the server then
  // ends at once instead of waiting out its clients' idle connections, and
  // the raw-socket mode answers one request per connection.
  bool keep_alive = false;
  // Requests no rule matches (and, when asked, rules never used) fail the
  // running test. Off for the standalone server, which reports them itself.
  bool strict = true;

  static Options Raw() {
    Options o;
    o.raw_socket = true;
    return o;
  }
  static Options Tls(std::string cert, std::string key) {
    Options o;
    o.cert_file = std::move(cert);
    o.key_file = std::move(key);
    return o;
  }
};

class FakePlatform {
 public:
  explicit FakePlatform(Options opts = {});
  ~FakePlatform();
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  int port() const;
  // "http://127.0.0.1:PORT" (https for TLS).
  std::string BaseURL() const;

  void AddRule(Rule rule);
  void On(std::string method, std::string path, Answer answer);
  // Successive answers for successive matching requests; the last repeats.
  void OnSequence(std::string method, std::string path, std::vector<Answer> answers);
  // Drops every rule and the log. Requests that found no rule stay on
  // record (they still fail the test), and so do rules dropped unused when
  // every rule must be used.
  void Reset();

  std::vector<LoggedRequest> Requests() const;
  size_t Count(std::string_view method, std::string_view path) const;

  // Fail the running test, when the fake goes away, for every rule (set
  // before or after this call) that no request used.
  void ExpectEveryRuleUsed();

  // What the fake holds against the test so far: one line a request no rule
  // matched ("no rule for GET /x?a=1") and, when every rule must be used, a
  // line a rule never used ("rule never used: GET /y").
  std::vector<std::string> Problems() const;

  // Implementation details shared by both servers.
  struct State;
  struct Server;

 private:
  std::shared_ptr<State> state_;
  std::unique_ptr<Server> server_;
  bool tls_ = false;
  bool strict_ = true;
};

// Rules from JSON text (used by the standalone server):
// [{"method":"GET","path":"/x","query":{"k":"v"},
//   "answers":[{"status":200,"headers":{"H":"v"},"body":{...} or "text","delay_ms":0}]}]
// A rule may also give one answer's members directly instead of "answers".
tl::expected<std::vector<Rule>, std::string> ParseRules(std::string_view json);

// Writes a self-signed certificate for 127.0.0.1 and localhost and its key
// into `dir` (cert.pem, key.pem) with the openssl command; false on failure.
bool MakeSelfSignedCert(const std::string& dir, std::string& cert_file, std::string& key_file);

}  // namespace fake
