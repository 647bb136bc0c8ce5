#include "wdl/export.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <sstream>

#include "params/text.h"

namespace wdl {
namespace {

std::string Failure(const char* op, const std::string& path, int err) {
  return std::string(op) + " " + path + ": " + params::SysErrorText(err);
}

}  // namespace

std::string ExportCell(const std::string& s) {
  std::string out = s;
  for (char& c : out) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

void RenderWdlListFile(std::ostream& w, const std::vector<ListItem>& rows) {
  w << kListFileHeader << "\n";
  for (const ListItem& r : rows) {
    w << ExportCell(r.DisplayName()) << '\t' << ExportCell(r.Creator) << '\t' << ExportCell(r.CreatedAt) << '\t'
      << ExportCell(r.Origin) << '\t' << ExportCell(r.Tags) << '\t' << ExportCell(r.Price) << '\t'
      << ExportCell(r.Description) << "\n";
  }
}

tl::expected<void, std::string> WriteWdlListFile(const std::string& path, const std::vector<ListItem>& rows) {
  std::ostringstream text;
  RenderWdlListFile(text, rows);
  const std::string body = std::move(text).str();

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

}  // namespace wdl
