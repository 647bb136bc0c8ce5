#include <fcntl.h>
#include <io.h>
#include <windows.h>
#undef ReplaceFile  // the Windows call of that name is not ours

#include <algorithm>
#include <cerrno>

#include "platform/error_text.h"
#include "platform/file_ops.h"
#include "platform/local_files.h"
#include "platform/path_lookup.h"
#include "platform/random.h"
#include "platform/staged_file.h"
#include "platform/utf16_windows.h"

namespace platform {
namespace {

HANDLE HandleOf(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// The temporary file is marked for deletion while it is written: whatever
// ends the process (Ctrl-C, closing the console, a crash, the task manager),
// Windows removes the file once its last handle is gone.
bool MarkForDeletion(HANDLE h, bool mark) {
  FILE_DISPOSITION_INFO info{};
  info.DeleteFile = mark ? TRUE : FALSE;
  return SetFileInformationByHandle(h, FileDispositionInfo, &info, sizeof info) != 0;
}

}  // namespace

tl::expected<StagedFile, std::string> StagedFile::Begin(const std::string& target, unsigned) {
  StagedFile f;
  f.target_ = target;
  // Opened as every file vorn writes is: a device, a folder, a link or
  // another reparse point is refused, and nothing is written to it.
  if (auto there = OpenOwnForWriting(target, _O_WRONLY, 0); there) {
    _close(*there);
    f.replaces_ = true;
  } else if (!there.error().refusal.empty() || there.error().sys_errno != ENOENT) {
    return tl::unexpected(there.error().Text(target, SysErrorText));
  }

  HANDLE h = INVALID_HANDLE_VALUE;
  DWORD err = ERROR_FILE_EXISTS;
  for (int attempt = 0; h == INVALID_HANDLE_VALUE && err == ERROR_FILE_EXISTS && attempt < 100; ++attempt) {
    unsigned char random[8];
    RandomBytes(random, sizeof random);
    f.temp_ = TempNameFor(target, random);
    h = CreateFileW(Win32Path(f.temp_).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) err = GetLastError();
  }
  if (h == INVALID_HANDLE_VALUE) {
    f.temp_.clear();
    return tl::unexpected(f.CreateFailure(ErrnoOfWindowsError(err)));
  }
  f.handle_ = reinterpret_cast<intptr_t>(h);
  // Where the file system cannot mark it, the file is still removed on every
  // way out but the end of the process.
  f.guard_ = MarkForDeletion(h, true) ? 1 : -1;
  return f;
}

tl::expected<void, std::string> StagedFile::Write(std::string_view data) {
  while (!data.empty()) {
    DWORD done = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(data.size(), 1u << 30));
    if (!WriteFile(HandleOf(handle_), data.data(), want, &done, nullptr) || done == 0) {
      return tl::unexpected(Failure("write", ErrnoOfWindowsError(GetLastError())));
    }
    data.remove_prefix(done);
  }
  return {};
}

void StagedFile::Close() {
  if (handle_ != -1) CloseHandle(HandleOf(handle_));
  handle_ = -1;
}

tl::expected<void, std::string> StagedFile::Commit() {
  std::string failure;
  const HANDLE h = HandleOf(handle_);
  if (replaces_ && !FlushFileBuffers(h)) {
    failure = Failure("sync", ErrnoOfWindowsError(GetLastError()));
  } else if (guard_ > 0 && !MarkForDeletion(h, false)) {
    failure = Failure("close", ErrnoOfWindowsError(GetLastError()));
  } else {
    handle_ = -1;
    if (!CloseHandle(h)) failure = Failure("close", ErrnoOfWindowsError(GetLastError()));
  }
  // A name Windows resolves to a file of another name (an 8.3 alias) would
  // replace that file: whatever its writer checked before, what stands at
  // the target now is what counts.
  if (failure.empty() && HeldUnderOtherName(target_)) failure = Failure("replace", EEXIST);
  if (failure.empty() && ReplaceFile(temp_, target_) != 0) failure = Failure("replace", errno);
  if (!failure.empty()) {
    Discard();
    return tl::unexpected(std::move(failure));
  }
  temp_.clear();
  guard_ = -1;
  return {};
}

void StagedFile::Discard() {
  Close();
  if (!temp_.empty()) (void)RemoveFile(temp_);
  temp_.clear();
  guard_ = -1;
}

}  // namespace platform
