/*
 * Runs a scripted HTTP server inside the test process and reports the requests its script did not
 * foresee. A handler thread turns each httplib request into a LoggedRequest, State::Handle logs it
 * and picks an answer from the rules, and Serve writes that answer as a plain, chunked or
 * generated body. The test's thread and the handler threads meet only in the shared State, whose
 * mutex guards rules, log and form hook. Destroying the FakePlatform stops the server first and
 * only then collects the problems, so the report is final.
 */
#include "support/fake_platform.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>
#include <utility>

#include "client/text.h"
#include "jsonv/json.h"
#include "support/fake_platform_internal.h"
#include "support/sha256.h"
#include "text/text_util.h"

namespace fake {
namespace {

// The casts matter: std::tolower is undefined for a negative char, which a non-ASCII byte can be.
bool EqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Every condition the rule sets must hold; whatever else the request carries is ignored. Method
// and path compare exactly, and a repeated query key counts by its first value: "a=1&a=2" fits a
// rule asking for a=1, not one asking for a=2.
bool Matches(const Rule& rule, const LoggedRequest& req) {
  if (!rule.method.empty() && rule.method != req.method) return false;
  if (rule.path != req.path) return false;
  if (!rule.body_has.empty() && req.body.find(rule.body_has) == std::string::npos) return false;
  if (!rule.body_lacks.empty() && req.body.find(rule.body_lacks) != std::string::npos) return false;
  for (const auto& [k, v] : rule.headers) {
    // Header() gives "" for an absent header, so HasHeader() is asked as well: a rule wanting an
    // empty value still needs the header to be there.
    if (!req.HasHeader(k) || req.Header(k) != v) return false;
  }
  for (const auto& [k, v] : rule.query) {
    auto it = req.query.find(k);
    if (it == req.query.end() || it->second.empty() || it->second.front() != v) return false;
  }
  return true;
}

// A rule as the failure lines name it: "GET /x?k=v".
std::string RuleText(const Rule& rule) {
  std::string query;
  for (const auto& [k, v] : rule.query) query += (query.empty() ? "" : "&") + k + "=" + v;
  return FakePlatform::State::Describe(rule.method, rule.path, query);
}

// Owns the httplib server and the thread that runs its listening loop. The handlers capture
// `this`, so the destructor has to stop the server and join the thread before any member goes
// away.
class HttplibServer : public FakePlatform::Server {
 public:
  HttplibServer(std::shared_ptr<FakePlatform::State> state, const Options& opts) : state_(std::move(state)) {
    if (!opts.cert_file.empty()) {
      server_ = std::make_unique<httplib::SSLServer>(opts.cert_file.c_str(), opts.key_file.c_str());
    } else {
      server_ = std::make_unique<httplib::Server>();
    }
    // A limit of one request per connection makes the server close each connection after its
    // answer.
    if (!opts.keep_alive) server_->set_keep_alive_max_count(1);
    // As production servers do: without it, an answer written after a small
    // unacknowledged segment (a TLS session ticket) waits out the client's
    // delayed acknowledgement, some 40 ms.
    server_->set_tcp_nodelay(true);
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res, req.body, {}); };
    // Bodies that may be forms are read here, so that a form is logged part
    // by part, in order.
    auto reading = [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read) {
      std::string body;
      std::vector<FormPart> parts;
      if (req.is_multipart_form_data()) {
        // Consumed as it streams: a part of any size costs its hash only.
        std::unique_ptr<Sha256> sha;
        // Counts the file bytes of the whole request, over all its file parts; plain fields do not
        // add to it.
        int64_t file_bytes = 0;
        // Closes the part being read. It runs when the next part begins and once after the last,
        // and does nothing while no part has begun. Data past the limit is dropped whole, so a
        // part keeps either all its bytes or none, never a prefix.
        auto finish = [&] {
          if (!sha) return;
          parts.back().sha256 = sha->Hex();
          if (parts.back().size > FormPart::kKeptBytes) parts.back().data.clear();
        };
        read(
            [&](const httplib::MultipartFormData& f) {
              finish();
              parts.push_back({f.name, f.filename, f.content_type, "", 0, ""});
              sha = std::make_unique<Sha256>();
              return true;
            },
            [&](const char* d, size_t n) {
              FormPart& part = parts.back();
              sha->Add(d, n);
              part.size += static_cast<int64_t>(n);
              if (part.size <= FormPart::kKeptBytes) part.data.append(d, n);
              if (!part.filename.empty()) {
                file_bytes += static_cast<int64_t>(n);
                // TakeFormHook has released the state's lock by the time the hook runs, so a hook
                // may call the fake's own methods. It runs on this handler thread, and reading the
                // body waits for it.
                if (auto hook = state_->TakeFormHook(file_bytes)) hook();
              }
              return true;
            });
        finish();
      } else {
        read([&](const char* d, size_t n) {
          body.append(d, n);
          return true;
        });
      }
      Serve(req, res, body, std::move(parts));
    };
    // One pattern catches all paths, since choosing an answer is the rules' work and not
    // httplib's.
    const std::string any = "/.*";
    server_->Get(any, handler);
    server_->Post(any, reading);
    server_->Put(any, reading);
    server_->Patch(any, reading);
    server_->Delete(any, handler);
    server_->Options(any, handler);
    // Binding comes before the thread starts, so port() is settled once the constructor returns; a
    // fixed port that cannot be bound shows as -1.
    if (opts.port == 0) {
      port_ = server_->bind_to_any_port("127.0.0.1");
    } else {
      port_ = server_->bind_to_port("127.0.0.1", opts.port) ? opts.port : -1;
    }
    thread_ = std::thread([this] {
      server_->listen_after_bind();
      // Also reached when listening fails at once; the destructor would otherwise wait forever for
      // a loop that never ran.
      listen_done_ = true;
    });
  }
  ~HttplibServer() override {
    // A stop that comes before the listening loop has started is lost and
    // the loop would then run forever: wait for it to start (or to fail).
    while (!server_->is_running() && !listen_done_) std::this_thread::yield();
    // Answers still pausing end now: stop() waits for every handler.
    stopping_ = true;
    server_->stop();
    thread_.join();
  }
  int port() const override { return port_; }

 private:
  std::atomic<bool> listen_done_{false};
  std::atomic<bool> stopping_{false};

  // Waits `d`, or less when the server is going away; false then.
  bool Pause(std::chrono::milliseconds d) const {
    // Sleeps in steps of 10 ms so that a stop is noticed soon. The wait rounds up to whole steps:
    // 25 ms takes three of them, 30 ms.
    for (auto waited = std::chrono::milliseconds(0); waited < d; waited += std::chrono::milliseconds(10)) {
      if (stopping_) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !stopping_;
  }
  // Logs the request, takes its answer and hands the body to httplib in the form the answer asks
  // for: chunks first, then a plain body, else generated bytes.
  void Serve(const httplib::Request& req, httplib::Response& res, const std::string& body,
             std::vector<FormPart> parts) {
    LoggedRequest log;
    log.method = req.method;
    log.path = req.path;
    log.target = req.target;
    size_t q = req.target.find('?');
    if (q != std::string::npos) log.raw_query = req.target.substr(q + 1);
    log.query = client::ParseQuery(log.raw_query);
    for (const auto& [k, v] : req.headers) {
      // httplib adds these for its own bookkeeping.
      if (k == "REMOTE_ADDR" || k == "REMOTE_PORT" || k == "LOCAL_ADDR" || k == "LOCAL_PORT") continue;
      log.headers.emplace_back(k, v);
    }
    log.body = body;
    log.parts = std::move(parts);
    log.chunked = text::LowerASCII(req.get_header_value("Transfer-Encoding")).find("chunked") != std::string::npos;
    // The delay comes after Handle has returned and freed the lock, so a slow answer does not hold
    // up other requests. The request is thus in the log before its answer goes out.
    Answer a = state_->Handle(std::move(log));
    if (a.delay.count() > 0) (void)Pause(a.delay);
    res.status = a.status;
    for (const auto& [k, v] : a.headers) res.set_header(k, v);
    if (!a.chunks.empty()) {
      ServeChunks(res, std::move(a));
      return;
    }
    if (a.generated_bytes < 0) {
#ifdef _WIN32
      if (a.body.size() > kWritePiece) {
        ServeInPieces(res, std::move(a));
        return;
      }
#endif
      res.set_content(a.body, a.content_type);
      return;
    }
    // The full length is announced even when the body is cut. With 1000 generated bytes and
    // cut_after 300 the client is promised 1000 and gets 300; a cut_after of 5000 changes nothing.
    const int64_t end = a.cut_after >= 0 ? std::min(a.cut_after, a.generated_bytes) : a.generated_bytes;
    res.set_content_provider(static_cast<size_t>(a.generated_bytes), a.content_type,
                             [end](size_t offset, size_t length, httplib::DataSink& sink) {
                               // Ending the provider early closes the connection.
                               if (static_cast<int64_t>(offset) >= end) return false;
                               const size_t room = std::min<size_t>(length, static_cast<size_t>(end) - offset);
                               // A piece may be shorter than `room`, as it ends where the pattern
                               // repeats; httplib then calls again with the offset moved on.
                               std::string_view piece = PatternPiece(static_cast<int64_t>(offset), room);
                               return sink.write(piece.data(), piece.size());
                             });
  }

#ifdef _WIN32
  // Winsock's time limit on sending covers a whole send(), not each stall as
  // on POSIX: a body of many megabytes written in one call fails when the
  // client needs longer than the server's write limit (5 s) to read all of
  // it, and the connection ends early. Handed over in pieces, each piece has
  // the limit. (This build serves without compression: the same bytes.)
  static constexpr size_t kWritePiece = size_t{64} << 10;
  static void ServeInPieces(httplib::Response& res, Answer a) {
    // The provider runs after this function has returned, so it shares ownership of the body
    // instead of pointing into `a`.
    auto body = std::make_shared<const std::string>(std::move(a.body));
    res.set_content_provider(body->size(), a.content_type,
                             [body](size_t offset, size_t length, httplib::DataSink& sink) {
                               return sink.write(body->data() + offset, std::min(length, kWritePiece));
                             });
  }
#endif

  void ServeChunks(httplib::Response& res, Answer a) {
    // An endless body still ends with the server, so the fake never outlives its test.
    auto next = std::make_shared<size_t>(0);
    const std::string type = a.content_type;
    res.set_chunked_content_provider(type, [this, a = std::move(a), next](size_t, httplib::DataSink& sink) {
      // Past the last chunk, a finite body is ended properly and an endless one goes back to its
      // last chunk: three chunks are sent as 0, 1, 2, 2, 2 and so on.
      if (*next >= a.chunks.size()) {
        if (!a.endless) {
          sink.done();
          return true;
        }
        *next = a.chunks.size() - 1;
      }
      const Answer::Chunk& c = a.chunks[(*next)++];
      // The pause comes before its chunk. When the server is stopping, Pause gives false, and the
      // provider fails instead of ending the body normally.
      return Pause(c.pause) && sink.write(c.data.data(), c.data.size());
    });
  }

  std::shared_ptr<FakePlatform::State> state_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = -1;
};

}  // namespace

namespace {

// The pattern's length before it repeats. As it is not a multiple of usual block sizes,
// neighbouring blocks differ: offset 65536 falls on index 15, not 0.
constexpr size_t kPatternPeriod = 65521;

// Built once, on first use, which C++ makes safe between handler threads. The fixed seed gives the
// same bytes in every run, and the string lasts as long as the program, so views into it stay
// valid.
const std::string& PatternPeriod() {
  static const std::string period = [] {
    std::string p(kPatternPeriod, '\0');
    uint32_t x = 2463534242u;  // xorshift32
    for (char& c : p) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      c = static_cast<char>(x & 0xff);
    }
    return p;
  }();
  return period;
}

}  // namespace

// Gives up to `max` bytes but stops at the end of the period: offset 65500 with max 100 yields 21
// bytes, and the caller asks again from 65521. The result is never empty, so even a max of 0
// yields one byte.
std::string_view PatternPiece(int64_t offset, size_t max) {
  const size_t start = static_cast<size_t>(offset % static_cast<int64_t>(kPatternPeriod));
  return std::string_view(PatternPeriod()).substr(start, std::max<size_t>(1, std::min(max, kPatternPeriod - start)));
}

// Gives the bytes a generated body carries at `offset`, so a test can compare any range of a
// download without holding all of it.
std::string PatternText(int64_t offset, size_t n) {
  std::string out;
  out.reserve(n);
  while (out.size() < n) {
    std::string_view piece = PatternPiece(offset + static_cast<int64_t>(out.size()), n - out.size());
    out.append(piece);
  }
  return out;
}

// Stores only the lengths; the bytes are made while sending, so a huge body costs no memory here.
// A negative cut_after sends everything.
Answer Answer::Generated(int64_t bytes, int64_t cut_after) {
  Answer a;
  a.generated_bytes = bytes;
  a.cut_after = cut_after;
  a.content_type = "application/octet-stream";
  return a;
}

Answer Answer::Code(long code, std::string_view msg) {
  jsonv::Object o = jsonv::Object::Record();
  o.set("code", jsonv::Value(code));
  o.set("msg", jsonv::Value(msg));
  return Json(jsonv::Write(jsonv::Value(std::move(o))));
}

std::string LoggedRequest::Header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (EqualFold(k, name)) return v;
  }
  return "";
}

// Tells an absent header from an empty one, which Header() cannot.
bool LoggedRequest::HasHeader(std::string_view name) const {
  for (const auto& h : headers) {
    if (EqualFold(h.first, name)) return true;
  }
  return false;
}

Answer NoRuleAnswer(std::string_view method, std::string_view path) {
  jsonv::Object o = jsonv::Object::Record();
  o.set("code", jsonv::Value(404));
  o.set("msg", jsonv::Value("no rule for " + std::string(method) + " " + std::string(path)));
  return Answer::Json(jsonv::Write(jsonv::Value(std::move(o))), 404);
}

// Names rules and requests alike in the problem lines. An empty method shows as "*", as in "*
// /x?a=1".
std::string FakePlatform::State::Describe(const std::string& method, const std::string& path,
                                          const std::string& query) {
  std::string out = (method.empty() ? std::string("*") : method) + " " + path;
  return query.empty() ? out : out + "?" + query;
}

// Rules are tried from the newest back, so a rule added later overrides an earlier one for the
// requests both match. The lock is held throughout, so concurrent requests each take their own
// turn in a rule's queue.
Answer FakePlatform::State::Handle(LoggedRequest req) {
  std::lock_guard lock(mu);
  log.push_back(req);
  for (auto it = rules.rbegin(); it != rules.rend(); ++it) {
    // A rule without answers is passed over, and an older one may still match.
    if (!Matches(it->rule, req) || it->rule.answers.empty()) continue;
    ++it->used;
    // Copied before the pop, which destroys the front. With answers A and B, the first request
    // gets A and later ones get B, as the last is never removed.
    Answer a = it->rule.answers.front();
    if (it->rule.answers.size() > 1) it->rule.answers.pop_front();
    return a;
  }
  unmatched.push_back(req);
  return NoRuleAnswer(req.method, req.path);
}

std::unique_ptr<FakePlatform::Server> StartHttplibServer(std::shared_ptr<FakePlatform::State> state, const Options& opts) {
  return std::make_unique<HttplibServer>(std::move(state), opts);
}

// The state must exist before the server starts, since a request may come in at once.
FakePlatform::FakePlatform(Options opts) : state_(std::make_shared<State>()) {
  server_ = opts.raw_socket ? StartRawServer(state_, opts) : StartHttplibServer(state_, opts);
  tls_ = !opts.cert_file.empty();
  strict_ = opts.strict;
}

FakePlatform::~FakePlatform() {
  // Read before the server goes, because port() asks the server.
  const std::string url = BaseURL();
  server_.reset();  // no request comes in after the check
  if (!strict_) return;
  std::vector<std::string> problems = Problems();
  if (problems.empty()) return;
  std::string text = "the fake platform at " + url + " saw what the test did not expect:";
  for (const auto& p : problems) text += "\n  " + p;
  if (::testing::UnitTest::GetInstance()->current_test_suite() != nullptr) {
    ADD_FAILURE() << text;
  } else {
    std::cerr << text << "\n";  // outside a test (a benchmark): said, not failed
  }
}

int FakePlatform::port() const { return server_->port(); }

std::string FakePlatform::BaseURL() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port());
}

void FakePlatform::AddRule(Rule rule) {
  std::lock_guard lock(state_->mu);
  state_->rules.push_back({std::move(rule)});
}

void FakePlatform::On(std::string method, std::string path, Answer answer) {
  OnSequence(std::move(method), std::move(path), {std::move(answer)});
}

// Sets only method and path, so the rule takes any query, headers and body.
void FakePlatform::OnSequence(std::string method, std::string path, std::vector<Answer> answers) {
  Rule r;
  r.method = std::move(method);
  r.path = std::move(path);
  r.answers.assign(answers.begin(), answers.end());
  AddRule(std::move(r));
}

void FakePlatform::Reset() {
  std::lock_guard lock(state_->mu);
  // Must come before the clearing below, which removes what it reads. Assigning loses nothing, as
  // the list begins with the old `earlier`. The State's own Problems() is called because the lock
  // is already held.
  state_->earlier = state_->Problems();
  state_->rules.clear();
  state_->unmatched.clear();  // on record in `earlier`
  state_->log.clear();
}

void FakePlatform::ExpectEveryRuleUsed() {
  std::lock_guard lock(state_->mu);
  state_->every_rule_used = true;
}

// Holds one hook at a time; a second call replaces the first. The count is per request, not summed
// over several.
void FakePlatform::OnFormBytes(int64_t bytes, std::function<void()> hook) {
  std::lock_guard lock(state_->mu);
  state_->form_hook_bytes = bytes;
  state_->form_hook = std::move(hook);
}

// Moves the hook out under the lock, so it is handed out once even when two uploads pass the mark
// together. With a mark of 1000, a read taking the count from 900 to 1100 gets it.
std::function<void()> FakePlatform::State::TakeFormHook(int64_t file_bytes) {
  std::lock_guard lock(mu);
  if (!form_hook || file_bytes < form_hook_bytes) return {};
  return std::exchange(form_hook, {});
}

// Takes no lock itself: the caller must hold `mu`.
std::vector<std::string> FakePlatform::State::Problems() const {
  std::vector<std::string> out = earlier;
  for (const auto& r : unmatched) out.push_back("no rule for " + Describe(r.method, r.path, r.raw_query));
  if (every_rule_used) {
    for (const auto& e : rules) {
      if (e.used == 0) out.push_back("rule never used: " + RuleText(e.rule));
    }
  }
  return out;
}

std::vector<std::string> FakePlatform::Problems() const {
  std::lock_guard lock(state_->mu);
  return state_->Problems();
}

// Returns a copy, so later requests or a Reset do not disturb what the test is looking at.
std::vector<LoggedRequest> FakePlatform::Requests() const {
  std::lock_guard lock(state_->mu);
  return state_->log;
}

std::vector<LoggedRequest> FakePlatform::Requests(std::string_view path) const {
  std::lock_guard lock(state_->mu);
  std::vector<LoggedRequest> out;
  for (const auto& r : state_->log) {
    if (r.path == path) out.push_back(r);
  }
  return out;
}

// Compares the method exactly; unlike in a rule, "" is no wildcard here.
size_t FakePlatform::Count(std::string_view method, std::string_view path) const {
  std::lock_guard lock(state_->mu);
  size_t n = 0;
  for (const auto& r : state_->log) n += (r.method == method && r.path == path) ? 1 : 0;
  return n;
}


}  // namespace fake
