// One web download: a streamed GET whose 2xx body goes to a local file through
// a fixed buffer, and whose error body is read no further than needed.
#include <utility>

#include "client/client.h"
#include "params/local_target.h"
#include "platform/paths.h"
#include "platform/staged_file.h"
#include "text/text_util.h"
#include "transfer/web_download.h"

namespace transfer {
namespace {

// Bytes gathered before each write: some 16 KiB arrive per call, and fewer,
// larger writes keep the copy as fast as the connection.
constexpr size_t kWriteBuffer = size_t{256} << 10;

bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The local file of one answer, written through a buffer into a staged file,
// which takes the target's place only once the answer is whole.
class FileSink {
 public:
  explicit FileSink(platform::StagedFile file) : file_(std::move(file)) { buf_.reserve(kWriteBuffer); }

  // False, with failure() set, when the file cannot be written.
  bool Write(std::string_view chunk) {
    if (buf_.size() + chunk.size() > kWriteBuffer && !Flush()) return false;
    if (chunk.size() >= kWriteBuffer) return Put(chunk);
    buf_.append(chunk);
    return true;
  }

  // Writes what is buffered and puts the file in place.
  bool Finish() {
    if (!Flush()) return false;
    auto done = file_.Commit();
    if (!done) failure_ = std::move(done.error());
    return done.has_value();
  }

  int64_t bytes() const { return bytes_ + static_cast<int64_t>(buf_.size()); }
  const std::string& failure() const { return failure_; }

 private:
  bool Flush() {
    if (buf_.empty()) return true;
    const bool ok = Put(buf_);
    buf_.clear();
    return ok;
  }

  bool Put(std::string_view data) {
    auto written = file_.Write(data);
    if (!written) {
      failure_ = std::move(written.error());
      return false;
    }
    bytes_ += static_cast<int64_t>(data.size());
    return true;
  }

  platform::StagedFile file_;  // removed unless finished
  std::string buf_;
  int64_t bytes_ = 0;  // written to the file
  std::string failure_;
};

std::string StatusText(int status, std::string_view body) {
  return "HTTP " + std::to_string(status) + ": " + std::string(text::TrimSpace(body));
}

// The most bytes one web download writes: the largest file the method takes.
constexpr int64_t kMostWritten = kWebMaxFileBytes - 1;

// Why an answer that has reached `bytes` must go no further, if it must not:
// past the most any web download writes, or, when only the closing of its
// connection ends it, past the size its record lists (when that is above 0).
std::string Overrun(int64_t bytes, bool close_delimited, int64_t listed_bytes) {
  if (close_delimited && listed_bytes > 0 && bytes > listed_bytes) {
    return "answer is longer than the file's " + std::to_string(listed_bytes) + " bytes";
  }
  if (bytes > kMostWritten) {
    return "answer is longer than " + std::to_string(kMostWritten) + " bytes, the most a web download writes";
  }
  return "";
}

}  // namespace

tl::expected<int64_t, std::string> FetchToFile(client::Client& http, const std::string& url,
                                               const std::string& local_path, int64_t listed_bytes,
                                               std::stop_token stop) {
  // A name the disk holds another file under (an 8.3 alias on Windows) is
  // refused before the request, and again before the file is put in place.
  const std::string name = platform::FileNameOf(local_path);
  if (auto named = params::CheckNameOnDisk(local_path, name); !named) return tl::unexpected(std::move(named.error()));
  auto staged = platform::StagedFile::Begin(local_path, 0666);
  if (!staged) return tl::unexpected(std::move(staged.error()));
  FileSink file(std::move(*staged));
  // Why the body was refused while it came: the file's write error, or an
  // answer longer than it may be.
  bool refused = false;
  std::string refusal;
  // The body of the latest answer that was not a success, as far as it is read.
  int error_status = 0;
  std::string error_body;
  bool error_cut = false;

  client::HttpRequest req;
  req.method = "GET";
  req.url = url;
  http.InjectDomainHeaders(req.headers);
  req.timeout = std::chrono::milliseconds(0);
  req.stop = std::move(stop);
  req.on_body = [&](std::string_view chunk, const client::HttpResponse& head) {
    const int status = head.status;
    if (status >= 200 && status <= 299) {
      refusal = Overrun(file.bytes() + static_cast<int64_t>(chunk.size()), head.close_delimited, listed_bytes);
      refused = !refusal.empty() || !file.Write(chunk);
      if (refused && refusal.empty()) refusal = file.failure();
      return !refused;
    }
    if (status != error_status) {
      error_status = status;
      error_body.clear();
    }
    error_body.append(chunk.substr(0, kErrorBodyBytes - error_body.size()));
    // A redirect's body is read to its end so that the redirect can be followed.
    error_cut = error_body.size() >= kErrorBodyBytes && !IsRedirect(status);
    return !error_cut;
  };

  auto resp = http.HTTPClient().Send(req);
  if (refused) return tl::unexpected(std::move(refusal));
  if (error_cut) return tl::unexpected(StatusText(error_status, error_body));
  if (!resp) return tl::unexpected(std::move(resp.error().message));
  if (resp->status < 200 || resp->status > 299) {
    return tl::unexpected(StatusText(resp->status, resp->status == error_status ? error_body : std::string()));
  }
  // An answer that ended with its connection has no length of its own to be
  // held to: the size the file's record lists stands in for it (a longer one
  // was stopped above).
  if (resp->close_delimited && listed_bytes > 0 && file.bytes() != listed_bytes) {
    return tl::unexpected("answer ended after " + std::to_string(file.bytes()) + " bytes; the file has " +
                          std::to_string(listed_bytes) + " bytes");
  }
  if (auto named = params::CheckNameOnDisk(local_path, name); !named) return tl::unexpected(std::move(named.error()));
  if (!file.Finish()) return tl::unexpected(file.failure());
  return file.bytes();
}

}  // namespace transfer
