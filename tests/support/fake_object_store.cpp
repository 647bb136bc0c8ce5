/*
 * Serves an in-memory object store over HTTP on the loopback address, with optional signature
 * checks and faults that a test injects. The handlers pass each request to Serve, which parses the
 * target, checks the signature, picks a fault, reads the body and, if nothing stands in the way,
 * lets Perform change the stored objects and uploads. Handlers and the test's own calls meet in
 * State, under its mutex. A request is logged before its answer goes out, so a client that has its
 * answer can already find the entry.
 */
#include "support/fake_object_store.h"

#include <httplib.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/sha256.h"
#include "support/socket_compat.h"
#include "text/text_util.h"
#include "transfer/tos_sign.h"

namespace fake {

// Owned jointly by the store and its server; `mu` guards every other field.
struct FakeObjectStore::State {
  struct Part {
    std::string etag;
    int64_t size = 0;
    std::string data;  // when kept
  };
  struct Upload {
    std::string bucket;
    std::string key;
    // By part number, so a part sent again replaces the earlier one.
    std::map<int, Part> parts;
  };
  struct Fault {
    StoreFault rule;
    // Matching requests so far, including those for which another fault was chosen.
    int seen = 0;
  };

  mutable std::mutex mu;
  std::vector<Fault> faults;
  std::vector<StoreRequest> log;
  std::map<std::string, Upload> uploads;
  // By bucket and decoded key.
  std::map<std::pair<std::string, std::string>, StoredObject> objects;
  int next_upload = 1;
};

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct Reply {
  int status = 200;
  std::string body;
  Pairs headers;
};

Reply Error(int status, std::string code, std::string message) {
  nlohmann::json j = {{"Code", std::move(code)}, {"Message", std::move(message)}, {"RequestId", "fake"}};
  return {status, j.dump(), {}};
}

// A part upload may carry further parameters, but the other operations need exactly the query they
// name. So a PUT with only an uploadId is Unknown and does not overwrite the object as a PutObject
// would.
StoreOp OpOf(const std::string& method, const Pairs& query) {
  auto has = [&](std::string_view k) {
    return std::any_of(query.begin(), query.end(), [&](const auto& p) { return p.first == k; });
  };
  if (method == "PUT" && has("partNumber") && has("uploadId")) return StoreOp::UploadPart;
  if (method == "PUT" && query.empty()) return StoreOp::PutObject;
  if (method == "POST" && has("uploads") && query.size() == 1) return StoreOp::CreateUpload;
  if (method == "POST" && has("uploadId") && query.size() == 1) return StoreOp::Complete;
  if (method == "DELETE" && has("uploadId") && query.size() == 1) return StoreOp::Abort;
  return StoreOp::Unknown;
}

std::string QueryValue(const Pairs& query, std::string_view k) {
  for (const auto& [name, value] : query) {
    if (name == k) return value;
  }
  return "";
}

// Any other address family gives -1, which equals no real port.
int PortOf(const sockaddr_storage& a) {
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
  return -1;
}

// cpp-httplib offers no way to drop a connection from a handler: find the
// server's end of it among the process's descriptors by its two ports and
// shut it down. The client then sees the connection end with no answer.
// (Winsock's sockets are handles: multiples of four, below 2^16 in a test.)
void DropConnection(int local_port, int remote_port) {
#ifdef _WIN32
  const int max_fd = 1 << 16, step = 4;
#else
  rlimit lim{};
  // The limit can be huge or unlimited, so the scan stops at 65536; 1024 serves when the limit
  // cannot be read.
  int max_fd = getrlimit(RLIMIT_NOFILE, &lim) == 0 ? static_cast<int>(std::min<rlim_t>(lim.rlim_cur, 65536)) : 1024;
  const int step = 1;
#endif
  for (int fd = 0; fd < max_fd; fd += step) {
    sockaddr_storage self{}, peer{};
    socklen_t ls = sizeof self, lp = sizeof peer;
    // Closed descriptors, files and the listening socket fail one of the two calls and are passed
    // over.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&self), &ls) != 0 ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &lp) != 0) {
      continue;
    }
    // When the client runs in this process too, its end has the same two ports the other way
    // round; comparing each side with its own port picks the server's end.
    if (PortOf(self) == local_port && PortOf(peer) == remote_port) {
      // Shut down but not closed: the descriptor still belongs to cpp-httplib, and closing it here
      // would let its number be reused while the library holds it.
      shutdown(fd, SHUT_RDWR);
      return;
    }
  }
}


}  // namespace

// Runs cpp-httplib on a thread of its own. The port is bound before that thread starts, so port()
// is settled once the constructor returns.
class FakeObjectStore::Server {
 public:
  Server(const ObjectStoreOptions& opts, std::shared_ptr<State> state) : opts_(opts), state_(std::move(state)) {
    server_.set_keep_alive_max_count(1000);
    server_.set_keep_alive_timeout(1);
    // A PUT body arrives in pieces through the content reader, so a fault can cut it midway. The
    // other methods hand over a body the library has already read whole, in one piece.
    server_.Put("/.*", [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& r) {
      Serve(req, res, [&](const httplib::ContentReceiver& receive) { r(receive); });
    });
    auto plain = [this](const httplib::Request& req, httplib::Response& res) {
      Serve(req, res, [&](const httplib::ContentReceiver& receive) { receive(req.body.data(), req.body.size()); });
    };
    server_.Post("/.*", plain);
    server_.Delete("/.*", plain);
    server_.Get("/.*", plain);
    // Port 0 takes any free port; a fixed port that cannot be bound leaves port_ at -1.
    port_ = opts.port == 0 ? server_.bind_to_any_port("127.0.0.1")
                           : (server_.bind_to_port("127.0.0.1", opts.port) ? opts.port : -1);
    thread_ = std::thread([this] {
      server_.listen_after_bind();
      done_ = true;
    });
  }
  // Waits for the server to run because stop() does nothing before that, and the join would then
  // never end. done_ ends the wait when listening has already returned.
  ~Server() {
    while (!server_.is_running() && !done_) std::this_thread::yield();
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }

 private:
  using BodyReader = std::function<void(const httplib::ContentReceiver&)>;

  void Serve(const httplib::Request& req, httplib::Response& res, const BodyReader& read_body);
  Reply Perform(StoreRequest& log, const Pairs& query, const std::string& bucket, const std::string& key,
                std::string body);
  // The first fault the request sets off, counting it at every fault it matches.
  std::optional<StoreFault> TakeFault(const StoreRequest& r);
  // True as long as a cutting fault is registered, whether or not it has fired.
  bool DropsConnections() const {
    std::lock_guard lock(state_->mu);
    return std::any_of(state_->faults.begin(), state_->faults.end(),
                       [](const State::Fault& f) { return f.rule.close_after >= 0; });
  }

  ObjectStoreOptions opts_;
  std::shared_ptr<State> state_;
  httplib::Server server_;
  std::thread thread_;
  // Declared after thread_, yet initialised in time, since the thread starts in the constructor's
  // body.
  std::atomic<bool> done_{false};
  int port_ = -1;
};

// A rule's part 0 matches any part and its nth 0 every match. Counting goes on after a hit, so
// later rules stay in step: with nth 1 and nth 2 on the same part, the first request hits the
// first rule and brings both counts to 1, and the second brings both to 2 and hits the second
// rule.
std::optional<StoreFault> FakeObjectStore::Server::TakeFault(const StoreRequest& r) {
  std::lock_guard lock(state_->mu);
  std::optional<StoreFault> hit;
  for (auto& f : state_->faults) {
    if (f.rule.op != r.op || (f.rule.part != 0 && f.rule.part != r.part)) continue;
    ++f.seen;
    if (!hit && (f.rule.nth == 0 || f.rule.nth == f.seen)) hit = f.rule;
  }
  return hit;
}

// Every request leaves one log entry: a dropped one through `drop`, any other just before its
// answer is filled in.
void FakeObjectStore::Server::Serve(const httplib::Request& req, httplib::Response& res, const BodyReader& read_body) {
  StoreRequest log;
  log.method = req.method;
  log.client_port = req.remote_port;
  // Path and query stay percent-encoded in the log and for the signature check; only the pairs
  // below are decoded.
  size_t q = req.target.find('?');
  log.path = req.target.substr(0, q);
  log.query = q == std::string::npos ? "" : req.target.substr(q + 1);
  Pairs query;
  // An empty query must give no pairs at all, since OpOf takes a PUT for a PutObject only then.
  if (!log.query.empty()) {
    // "partNumber=2&uploadId=up%2F1" gives ("partNumber", "2") and ("uploadId", "up/1"); a bare
    // "uploads" gets an empty value. Because of the <=, a trailing "&" adds an empty pair, which
    // counts in OpOf's size checks.
    for (size_t start = 0; start <= log.query.size();) {
      size_t end = std::min(log.query.find('&', start), log.query.size());
      std::string pair = log.query.substr(start, end - start);
      size_t eq = pair.find('=');
      query.emplace_back(transfer::tos::UriDecode(pair.substr(0, eq)),
                         eq == std::string::npos ? "" : transfer::tos::UriDecode(pair.substr(eq + 1)));
      start = end + 1;
    }
  }
  Pairs headers;
  for (const auto& [k, v] : req.headers) {
    // cpp-httplib adds these four itself; the client did not send them, so they belong neither in
    // the signature check nor in the log.
    if (k == "REMOTE_ADDR" || k == "REMOTE_PORT" || k == "LOCAL_ADDR" || k == "LOCAL_PORT") continue;
    headers.emplace_back(k, v);
  }
  log.op = OpOf(req.method, query);
  // Text that is no number gives 0, which Perform rejects as out of range.
  if (log.op == StoreOp::UploadPart) log.part = std::atoi(QueryValue(query, "partNumber").c_str());

  // Holds a failure only: empty when the signature is right and also when it is not checked.
  std::optional<AuthFailure> auth;
  if (opts_.check_signature) auth = CheckStoreAuth(opts_, req.method, log.path, log.query, headers);
  // The log gets the verdict in place of the signature. This has to follow CheckStoreAuth, which
  // needs the value as sent.
  for (auto& [k, v] : headers) {
    if (text::LowerASCII(k) == "authorization") v = !opts_.check_signature ? "unchecked" : auth ? "invalid" : "valid";
  }
  log.headers = headers;
  // A request that fails the signature check sets off no fault and is not counted, so it does not
  // use up a rule's nth.
  std::optional<StoreFault> fault = auth ? std::nullopt : TakeFault(log);

  // The body: hashed as it comes, kept when needed, cut off by a fault.
  const bool keep = opts_.keep_data || log.op == StoreOp::Complete;
  std::string body;
  Sha256 sha;
  bool dropped = false;
  // The log entry of a dropped request is made before the drop: the client
  // learns of it at once and may look at the log straight away.
  auto drop = [&] {
    dropped = true;
    log.body_sha256 = sha.Hex();
    {
      std::lock_guard lock(state_->mu);
      state_->log.push_back(log);
    }
    DropConnection(req.local_port, req.remote_port);
  };
  read_body([&](const char* data, size_t len) {
    // With close_after 100 and pieces of 64 bytes, the first piece passes; the second would make
    // 128, so it is trimmed to 36 and the connection drops at exactly 100. A body of exactly 100
    // bytes is cut too, while a shorter one never is and goes on to the checks below.
    bool cut = fault && fault->close_after >= 0 && log.body_size + static_cast<int64_t>(len) >= fault->close_after;
    if (cut) len = static_cast<size_t>(fault->close_after - log.body_size);
    sha.Add(data, len);
    if (keep) body.append(data, len);
    log.body_size += static_cast<int64_t>(len);
    if (cut) drop();
    return !cut;
  });
  // For an empty body the receiver may never be called, so a cut at 0 bytes is made here.
  if (fault && fault->close_after == 0 && !dropped) drop();
  if (dropped) {
    // The connection is already shut down and the entry logged; the status only completes the
    // handler.
    res.status = 500;
    return;
  }
  log.body_sha256 = sha.Hex();

  Reply reply;
  const std::string payload = req.get_header_value("X-Tos-Content-Sha256");
  // The first failure decides: signature, then digest, then an injected status, then the path. A
  // fault with a status therefore answers without storing anything, though the body has been read
  // and hashed.
  if (auth) {
    reply = Error(403, auth->code, auth->message);
  } else if (opts_.check_signature && payload != transfer::tos::kUnsignedPayload && payload != log.body_sha256) {
    reply = Error(400, "BadDigest", "X-Tos-Content-Sha256 does not match the body");
  } else if (fault && fault->status != 0) {
    reply = Error(fault->status, fault->code, fault->message);
  } else {
    // "/bucket/key": the key is everything after the bucket's slash.
    size_t slash = log.path.find('/', 1);
    // The search starts at 1 to pass the leading slash. "/b" has no second slash and "/b/" has no
    // key, so both get 400; "/b/dir/a%20b" is bucket "b" and key "dir/a b".
    if (log.path.size() < 2 || slash == std::string::npos || slash + 1 >= log.path.size()) {
      reply = Error(400, "InvalidRequest", "want /bucket/key");
    } else {
      reply = Perform(log, query, log.path.substr(1, slash - 1), transfer::tos::UriDecode(log.path.substr(slash + 1)),
                      std::move(body));
    }
  }
  log.status = reply.status;
  {
    std::lock_guard lock(state_->mu);
    state_->log.push_back(log);
  }
  res.status = reply.status;
  for (const auto& [k, v] : reply.headers) res.set_header(k, v);
  // Makes the next request open a new connection. Many HTTP clients quietly resend a request when
  // a reused connection drops, which would hide the cut from the test.
  if (DropsConnections()) res.set_header("Connection", "close");
  res.set_content(reply.body, "application/json");
}

// Holds the lock throughout, so no other request can come between looking up an upload and
// changing it. A rejected operation leaves objects and uploads as they were.
Reply FakeObjectStore::Server::Perform(StoreRequest& log, const Pairs& query, const std::string& bucket,
                                       const std::string& key, std::string body) {
  std::lock_guard lock(state_->mu);
  State& s = *state_;
  const std::string upload_id = QueryValue(query, "uploadId");
  auto upload = s.uploads.find(upload_id);
  // An id counts only with the bucket and key it was created for. The iterator may be end(), so
  // each case that uses it checks this flag first.
  const bool upload_known = upload != s.uploads.end() && upload->second.bucket == bucket && upload->second.key == key;
  switch (log.op) {
    case StoreOp::PutObject:
      s.objects[{bucket, key}] = {log.body_size, log.body_sha256};
      // The ETag is the first 32 hex digits of the body's SHA-256, and its quotes are part of the
      // value.
      return {200, "", {{"ETag", "\"" + log.body_sha256.substr(0, 32) + "\""}}};
    case StoreOp::CreateUpload: {
      // Characters that need encoding in a query, so that clients must.
      std::string id = "up/" + std::to_string(s.next_upload++) + "+id=";
      s.uploads[id] = {bucket, key, {}};
      nlohmann::json j = {{"Bucket", bucket}, {"Key", key}, {"UploadId", id}};
      return {200, j.dump(), {}};
    }
    case StoreOp::UploadPart: {
      if (!upload_known) return Error(404, "NoSuchUpload", "The specified multipart upload does not exist.");
      if (log.part < 1 || log.part > 10000) return Error(400, "InvalidArgument", "partNumber out of range");
      std::string etag = "\"" + log.body_sha256.substr(0, 32) + "\"";
      // The body is empty unless data is kept; size and ETag are recorded either way.
      upload->second.parts[log.part] = {etag, log.body_size, std::move(body)};
      return {200, "", {{"ETag", etag}}};
    }
    case StoreOp::Complete: {
      if (!upload_known) return Error(404, "NoSuchUpload", "The specified multipart upload does not exist.");
      // The false turns exceptions off: broken JSON gives a value that is no object and so gets
      // the 400 below.
      nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
      if (!j.is_object() || !j.contains("Parts") || !j["Parts"].is_array() || j["Parts"].empty()) {
        return Error(400, "MalformedXML", "want {\"Parts\":[...]}");
      }
      Sha256 sha;
      int64_t size = 0;
      int last = 0;
      for (const auto& p : j["Parts"]) {
        if (!p.is_object() || !p.contains("PartNumber") || !p["PartNumber"].is_number_integer() ||
            !p.contains("ETag") || !p["ETag"].is_string()) {
          return Error(400, "MalformedXML", "a part wants PartNumber and ETag");
        }
        int n = p["PartNumber"].get<int>();
        // Numbers must rise but may have gaps: 1, 3 passes, while 2, 2 and 2, 1 fail. As `last`
        // starts at 0, numbers below 1 fail as well.
        if (n <= last) return Error(400, "InvalidPartOrder", "parts must be in ascending order");
        last = n;
        auto part = upload->second.parts.find(n);
        // The ETag must be that of the latest upload of this part, quotes included.
        if (part == upload->second.parts.end() || part->second.etag != p["ETag"].get<std::string>()) {
          return Error(400, "InvalidPart", "part " + std::to_string(n) + " was not uploaded with this ETag");
        }
        // Adding the parts in list order gives the hash of the joined object; uploaded parts that
        // are not listed are left out.
        sha.Add(part->second.data.data(), part->second.data.size());
        size += part->second.size;
      }
      // Without kept data the parts' bytes are gone, so the hash stays empty; the size is right in
      // both cases.
      s.objects[{bucket, key}] = {size, opts_.keep_data ? sha.Hex() : ""};
      // The id is unknown from here on, so a repeated Complete or an Abort gets 404.
      s.uploads.erase(upload);
      nlohmann::json answer = {{"Bucket", bucket}, {"Key", key}, {"ETag", "\"fake-multipart\""}};
      return {200, answer.dump(), {}};
    }
    case StoreOp::Abort:
      if (!upload_known) return Error(404, "NoSuchUpload", "The specified multipart upload does not exist.");
      s.uploads.erase(upload);
      return {204, "", {}};
    case StoreOp::Unknown:
      break;
  }
  return Error(400, "InvalidRequest", "no such operation: " + log.method + " ?" + log.query);
}

const char* StoreOpName(StoreOp op) {
  switch (op) {
    case StoreOp::PutObject: return "PutObject";
    case StoreOp::CreateUpload: return "CreateMultipartUpload";
    case StoreOp::UploadPart: return "UploadPart";
    case StoreOp::Complete: return "CompleteMultipartUpload";
    case StoreOp::Abort: return "AbortMultipartUpload";
    case StoreOp::Unknown: break;
  }
  return "Unknown";
}

// Ignores case and returns the first match, or an empty string when there is none.
std::string StoreRequest::Header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (text::LowerASCII(k) == text::LowerASCII(name)) return v;
  }
  return "";
}

// The server is built from the members, since `opts` has been moved from by then; opts_ and state_
// must therefore be declared before server_.
FakeObjectStore::FakeObjectStore(ObjectStoreOptions opts)
    : opts_(std::move(opts)), state_(std::make_shared<State>()), server_(std::make_unique<Server>(opts_, state_)) {}

// Defined here because unique_ptr needs the complete Server type to delete it; that also stops and
// joins the server's thread.
FakeObjectStore::~FakeObjectStore() = default;

int FakeObjectStore::port() const { return server_->port(); }

std::string FakeObjectStore::Endpoint() const { return "http://127.0.0.1:" + std::to_string(port()); }

const ObjectStoreOptions& FakeObjectStore::options() const { return opts_; }

void FakeObjectStore::AddFault(StoreFault fault) {
  std::lock_guard lock(state_->mu);
  // Counting starts at 0, so requests made before this call do not count towards nth.
  state_->faults.push_back({std::move(fault), 0});
}

void FakeObjectStore::ClearFaults() {
  std::lock_guard lock(state_->mu);
  state_->faults.clear();
}

std::vector<StoreRequest> FakeObjectStore::Requests() const {
  std::lock_guard lock(state_->mu);
  return state_->log;
}

// Part 0 counts every part. Rejected and dropped requests count too, as they are in the log.
size_t FakeObjectStore::Count(StoreOp op, int part) const {
  std::lock_guard lock(state_->mu);
  return static_cast<size_t>(std::count_if(state_->log.begin(), state_->log.end(), [&](const StoreRequest& r) {
    return r.op == op && (part == 0 || r.part == part);
  }));
}

// Returns a copy, so later requests do not change what the test holds.
std::optional<StoredObject> FakeObjectStore::Object(const std::string& bucket, const std::string& key) const {
  std::lock_guard lock(state_->mu);
  auto it = state_->objects.find({bucket, key});
  if (it == state_->objects.end()) return std::nullopt;
  return it->second;
}

// Uploads neither completed nor aborted; a client that cleans up after itself brings this back to
// 0.
size_t FakeObjectStore::OpenUploads() const {
  std::lock_guard lock(state_->mu);
  return state_->uploads.size();
}

}  // namespace fake
