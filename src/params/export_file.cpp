#include "params/export_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "params/text.h"

namespace params {
namespace {

std::string Failure(const char* op, const std::string& path, int err) {
  return std::string(op) + " " + path + ": " + SysErrorText(err);
}

}  // namespace

std::string ExportCell(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

tl::expected<void, std::string> WriteExportFile(const std::string& path, std::string_view body) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return tl::unexpected(Failure("open", path, errno));
  size_t done = 0;
  while (done < body.size()) {
    ssize_t n = ::write(fd, body.data() + done, body.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : EIO;
      ::close(fd);
      return tl::unexpected(Failure("write", path, err));
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) return tl::unexpected(Failure("close", path, errno));
  return {};
}

}  // namespace params
