#pragma once
// Local files read whole, and the files vorn writes (its own and those the
// user names) opened for writing, guarded against what a hostile or broken
// folder may hold there: a symbolic link pointing elsewhere, a FIFO that
// blocks every open, a device that never ends (/dev/zero), a file too large
// to hold in memory.
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace platform {

// The most vorn reads of one local input: the configuration, the legacy
// token file, a --json file or standard input.
inline constexpr size_t kMaxLocalInputBytes = size_t{16} << 20;

// A limit as it is written in messages: "16 MiB", or "100 bytes".
std::string SizeText(size_t bytes);

// "P is not a regular file", "P is a symbolic link; refusing to follow it".
std::string NotRegularText(const std::string& path);
std::string SymlinkText(const std::string& path);

// Why a local input could not be read.
struct InputError {
  enum class Kind {
    Open,        // the open failed: sys_errno
    Read,        // a read failed: sys_errno (a directory: EISDIR)
    NotRegular,  // a FIFO, a device, a socket
    TooLarge,    // more than the limit
  };
  Kind kind = Kind::Open;
  int sys_errno = 0;
  size_t limit = 0;  // TooLarge: the limit passed

  // "open P: <sys>", "read P: <sys>", "P is not a regular file",
  // "P is larger than 16 MiB" (the limit); `sys` writes an errno value in the caller's
  // own wording.
  std::string Text(const std::string& path, std::string (*sys)(int)) const;
};

// Opens the regular file at `path` (a link to one is followed) for reading:
// without waiting (a FIFO never blocks), its type checked on the descriptor
// before anything is read, then back to blocking reads. Returns the
// descriptor (close-on-exec); a directory fails as a Read error (EISDIR).
tl::expected<int, InputError> OpenRegularFile(const std::string& path);

// The whole regular file at `path` (a link to one is followed), at most
// `max_bytes`. The file is opened without waiting (a FIFO never blocks) and
// its type is checked on the descriptor opened, before anything is read.
tl::expected<std::string, InputError> ReadRegularFile(const std::string& path,
                                                      size_t max_bytes = kMaxLocalInputBytes);

// A stream read to its end, at most `max_bytes`; an endless one stops with
// TooLarge after max_bytes + 1 bytes.
tl::expected<std::string, InputError> ReadStream(int fd, size_t max_bytes = kMaxLocalInputBytes);

// Opens a file vorn writes (`flags` as for open(2), O_CREAT allowed)
// without following a symbolic link in its last element and without waiting,
// and requires what was opened to be a regular file. Returns the descriptor
// (close-on-exec). Errors: "P is a symbolic link; refusing to follow it",
// "P is not a regular file", "open P: <strerror>".
tl::expected<int, std::string> OpenOwnFile(const std::string& path, int flags, mode_t mode);

// Nothing when `path` does not exist or is a regular file (looked at without
// following a link); otherwise the texts of OpenOwnFile.
tl::expected<void, std::string> CheckOwnFileIfPresent(const std::string& path);

// Creates the folder and its missing parents (mode 0700). A real folder ends
// up 0700, set on the folder opened; a symbolic link to a folder is used as
// it is, and the folder it leads to keeps its owner's mode.
tl::expected<void, std::string> MakePrivateDir(const std::string& dir);
// Creates the folder `dir` and its missing parents with `mode` (less the
// umask); existing folders (or links to folders) are used as they are.
// Errors: "mkdir P: <sys>", where P is the folder that failed, and
// "mkdir P: not a directory" when `dir` exists as something else.
tl::expected<void, std::string> MakeDirectories(const std::string& dir, mode_t mode);

// Why a file could not be written: the step that failed and its errno, or
// the refusal of what stood at the path.
struct WriteError {
  std::string op;  // "open", "write" or "close"
  int sys_errno = 0;
  std::string refusal;  // "P is a symbolic link; ...", "P is not a regular file"
  // The refusal, else "<op> P: <sys>"; `sys` writes the errno value in the
  // caller's own wording.
  std::string Text(const std::string& path, std::string (*sys)(int)) const;
};
// OpenOwnFile with its failure told as the WriteError of the step "open".
tl::expected<int, WriteError> OpenOwnForWriting(const std::string& path, int flags, mode_t mode);
#ifndef _WIN32
// OpenOwnForWriting of the file `name` in the folder open as `dir` (a
// descriptor opened with O_PATH will do), whatever path leads to that folder
// now; the texts name `path`.
tl::expected<int, WriteError> OpenOwnForWritingAt(int dir, const std::string& name, const std::string& path, int flags,
                                                  mode_t mode);
#endif
// Writes `data` whole as the file at `path`, through a staged file
// (staged_file.h): a file that stood there is replaced only once the new one
// is whole, and keeps its permission bits (on POSIX systems also its owner
// and group); a new one gets `mode` less the umask. A symbolic link, a FIFO,
// a device or a folder at the path is refused, never followed or waited on.
// Errors name the path: "open P: ...", "write temporary copy of P: ...",
// "P is not a regular file", ...
tl::expected<void, std::string> WriteWholeFile(const std::string& path, std::string_view data, mode_t mode);

}  // namespace platform
