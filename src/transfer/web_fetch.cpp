// One web download: a streamed GET whose 2xx body goes to a local file through
// a fixed buffer, and whose error body is read no further than needed.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "client/client.h"
#include "platform/error_text.h"
#include "platform/local_files.h"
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

// The local file of one answer: opened on the first byte (or at the end for an
// empty answer), written through a buffer, removed again unless it was
// finished whole.
class FileSink {
 public:
  explicit FileSink(const std::string& path) : path_(path) {}
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;
  ~FileSink() { Discard(); }

  // False, with failure() set, when the file cannot be opened or written.
  bool Write(std::string_view chunk) {
    if (fd_ < 0 && !Open()) return false;
    if (buf_.size() + chunk.size() > kWriteBuffer && !Flush()) return false;
    if (chunk.size() >= kWriteBuffer) return WriteAll(chunk);
    buf_.append(chunk);
    return true;
  }

  // Writes what is buffered and closes the file; it then stays.
  bool Finish() {
    if (fd_ < 0 && !Open()) return false;
    if (!Flush()) return false;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
      failure_ = "close " + path_ + ": " + platform::SysErrorText(errno);
      ::unlink(path_.c_str());
      return false;
    }
    return true;
  }

  // Closes and removes a file that was not finished.
  void Discard() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(path_.c_str());
  }

  int64_t bytes() const { return bytes_; }
  const std::string& failure() const { return failure_; }

 private:
  bool Open() {
    auto fd = platform::OpenOwnFile(path_, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (!fd) {
      failure_ = fd.error();
      return false;
    }
    fd_ = *fd;
    buf_.reserve(kWriteBuffer);
    return true;
  }

  bool Flush() {
    if (buf_.empty()) return true;
    const bool ok = WriteAll(buf_);
    buf_.clear();
    return ok;
  }

  bool WriteAll(std::string_view data) {
    while (!data.empty()) {
      const ssize_t n = ::write(fd_, data.data(), data.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failure_ = "write " + path_ + ": " + platform::SysErrorText(n < 0 ? errno : EIO);
        return false;
      }
      data.remove_prefix(static_cast<size_t>(n));
      bytes_ += n;
    }
    return true;
  }

  const std::string path_;
  int fd_ = -1;
  std::string buf_;
  int64_t bytes_ = 0;
  std::string failure_;
};

std::string StatusText(int status, std::string_view body) {
  return "HTTP " + std::to_string(status) + ": " + std::string(text::TrimSpace(body));
}

}  // namespace

tl::expected<int64_t, std::string> FetchToFile(client::Client& http, const std::string& url,
                                               const std::string& local_path, std::stop_token stop) {
  FileSink file(local_path);
  bool file_failed = false;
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
  req.on_body = [&](std::string_view chunk, int status, const client::Headers&) {
    if (status >= 200 && status <= 299) {
      file_failed = !file.Write(chunk);
      return !file_failed;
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
  if (file_failed) return tl::unexpected(file.failure());
  if (error_cut) return tl::unexpected(StatusText(error_status, error_body));
  if (!resp) return tl::unexpected(std::move(resp.error().message));
  if (resp->status < 200 || resp->status > 299) {
    return tl::unexpected(StatusText(resp->status, resp->status == error_status ? error_body : std::string()));
  }
  if (!file.Finish()) return tl::unexpected(file.failure());
  return file.bytes();
}

}  // namespace transfer
