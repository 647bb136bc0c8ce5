// The parts of local_files.h that are the same on every system.
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/local_files.h"
#include "platform/staged_file.h"

namespace platform {

std::string NotRegularText(const std::string& path) { return path + " is not a regular file"; }
std::string SymlinkText(const std::string& path) { return path + " is a symbolic link; refusing to follow it"; }

// Only whole multiples are shortened, so the text is exact: 16777216 gives "16 MiB", 1572864 stays
// "1572864 bytes", and 0 gives "0 bytes".
std::string SizeText(size_t bytes) {
  constexpr size_t kMiB = size_t{1} << 20;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

// Only Open and Read consult `sys`; the other kinds carry no errno worth showing. TooLarge leaves
// the switch for the return at the end.
std::string InputError::Text(const std::string& path, std::string (*sys)(int)) const {
  switch (kind) {
    case Kind::Open: return "open " + path + ": " + sys(sys_errno);
    case Kind::Read: return "read " + path + ": " + sys(sys_errno);
    case Kind::NotRegular: return NotRegularText(path);
    case Kind::TooLarge: break;
  }
  return path + " is larger than " + SizeText(limit);
}

tl::expected<std::string, InputError> ReadStream(int fd, size_t max_bytes) {
  std::string out;
  char buf[65536];
  for (;;) {
    // One byte past the limit tells a stream that is too long from one that
    // is exactly as long as allowed.
    const size_t want = std::min(sizeof buf, max_bytes + 1 - out.size());
    const auto n = ::read(fd, buf, static_cast<unsigned>(want));
    // A signal came before any byte was read, so the same read is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return tl::unexpected(InputError{InputError::Kind::Read, errno});
    if (n == 0) return out;
    out.append(buf, static_cast<size_t>(n));
    // With a limit of 100 and 100 bytes held, the next read asks for 1 byte: getting 0 returns the
    // text above, getting 1 makes 101 and ends here. `fd` stays open on every path; closing it is
    // the caller's part.
    if (out.size() > max_bytes) return tl::unexpected(InputError{InputError::Kind::TooLarge, 0, max_bytes});
  }
}

std::string WriteError::Text(const std::string& path, std::string (*sys)(int)) const {
  // A refusal already names the path and is a full message, so the step and errno are left out.
  if (!refusal.empty()) return refusal;
  return op + " " + path + ": " + sys(sys_errno);
}

// Commit() is reached only after Begin and Write have both succeeded, so a failed write returns
// its error without replacing what stood at `path`.
tl::expected<void, std::string> WriteWholeFile(const std::string& path, std::string_view data, mode_t mode) {
  auto file = StagedFile::Begin(path, static_cast<unsigned>(mode));
  if (!file) return tl::unexpected(std::move(file.error()));
  if (auto wrote = file->Write(data); !wrote) return wrote;
  return file->Commit();
}

}  // namespace platform
