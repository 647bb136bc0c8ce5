/*
 * Finds a program by PATHEXT and runs it inside a job object. RunChild starts the child suspended,
 * puts it in the job and only then lets it run. Two threads block in ReadPipe, one per pipe, and
 * hand their chunks to the calling thread through a locked queue; that thread alone cuts lines and
 * calls the sink. A stop terminates the job, which closes the write ends its processes hold, so
 * both readers reach their end and the loop finishes without a separate wake-up.
 */
#include <windows.h>
#undef SearchPath  // the Windows call of that name is not ours

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <cwctype>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/child_lines.h"
#include "platform/child_process.h"
#include "platform/command_line_windows.h"
#include "platform/path_text.h"
#include "platform/std_handles_windows.h"
#include "platform/utf16_windows.h"

namespace platform {
namespace {

// vorn's own variables; names are compared without regard to case on Windows.
bool IsOwn(std::string_view entry) {
  const std::string_view prefix = kOwnEnvironmentPrefix;
  return entry.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), entry.begin(), [](char p, char c) {
           // The prefix is upper case, so raising only the entry's letter is enough: "vorn_x=1"
           // counts as own.
           return p == std::toupper(static_cast<unsigned char>(c));
         });
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The command interpreter would read a batch file's arguments again, with
// its own quoting: such a program is never started.
bool IsBatchFile(const std::string& program) {
  const std::string ext = Lower(PathText(Utf8Path(program).extension()));
  return ext == ".bat" || ext == ".cmd";
}

std::wstring EnvironmentBlock() {
  std::wstring block;
  for (const auto& e : ChildEnvironment()) {
    block += Utf16(e);
    block += L'\0';
  }
  // Each entry ends in a zero and one more closes the block: "A=1" and "B=2" give A=1, 0, B=2, 0,
  // 0. With no entries, the string's own terminator supplies the second zero.
  block += L'\0';
  return block;
}

// Closes the handles it holds when it goes away.
struct Handles {
  HANDLE h[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};  // out r/w, err r/w, null, job
  ~Handles() {
    for (HANDLE x : h) {
      // CreateFileW reports failure as INVALID_HANDLE_VALUE, while a slot not yet filled or
      // already closed is null, so both are skipped.
      if (x != nullptr && x != INVALID_HANDLE_VALUE) CloseHandle(x);
    }
  }
  void Close(int i) {
    if (h[i] != nullptr && h[i] != INVALID_HANDLE_VALUE) CloseHandle(h[i]);
    h[i] = nullptr;
  }
};

// The chunks the two reading threads hand to the calling thread.
struct Chunks {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<std::pair<int, std::string>> queue;  // stream index; empty text: the stream ended
};

void ReadPipe(HANDLE pipe, int index, Chunks& chunks) {
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    // ReadFile fails with a broken pipe once the last write handle is closed, which is the normal
    // end. Leaving on zero bytes too means that an empty text in the queue can only be the end
    // mark.
    if (!ReadFile(pipe, buf, sizeof buf, &n, nullptr) || n == 0) break;
    // Locked only after the read, so a thread waiting for output never holds up the queue.
    std::lock_guard lock(chunks.mu);
    chunks.queue.emplace_back(index, std::string(buf, n));
    chunks.cv.notify_one();
  }
  std::lock_guard lock(chunks.mu);
  chunks.queue.emplace_back(index, std::string());
  chunks.cv.notify_one();
}

// Must run straight after the failed call, before another call can replace the thread's last
// error.
ChildError Failure(ChildError::Step step) { return ChildError{step, WindowsErrorText(GetLastError())}; }

}  // namespace

std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> out;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return out;
  // The block is a run of zero-terminated strings closed by an empty one; the + 1 steps over each
  // terminator.
  for (const wchar_t* e = block; *e != L'\0'; e += wcslen(e) + 1) {
    std::string entry = Utf8(e);
    if (!IsOwn(entry)) out.push_back(std::move(entry));
  }
  FreeEnvironmentStringsW(block);
  return out;
}

std::string SearchPath() {
  const wchar_t* p = _wgetenv(L"PATH");
  return p != nullptr ? Utf8(p) : std::string();
}

bool IsExecutableFile(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attrs = GetFileAttributesW(Utf16(path).c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Windows' program search: each folder of the search path (split at ";"),
// the name as given when it ends in one of PATHEXT's extensions, otherwise
// the name with each of them in turn. Batch files never count.
std::optional<std::string> FindExecutable(std::string_view name, std::string_view search_path) {
  if (name.empty() || name.find_first_of("/\\:") != std::string_view::npos) return std::nullopt;
  std::string pathext = ".COM;.EXE;.BAT;.CMD";
  if (const wchar_t* p = _wgetenv(L"PATHEXT"); p != nullptr && *p != L'\0') pathext = Utf8(p);
  std::vector<std::string> exts;
  for (size_t start = 0; start <= pathext.size();) {
    size_t end = pathext.find(';', start);
    if (end == std::string::npos) end = pathext.size();
    std::string ext = Lower(pathext.substr(start, end - start));
    if (!ext.empty() && ext != ".bat" && ext != ".cmd") exts.push_back(std::move(ext));
    start = end + 1;
  }
  const std::string own_ext = Lower(PathText(Utf8Path(name).extension()));
  // "tool.exe" is looked up as it stands when .exe is listed. "tool.v2" has no listed extension,
  // so it is tried as "tool.v2.com", "tool.v2.exe" and so on. "run.bat" goes the same way, because
  // .bat was left out of the list.
  const bool has_ext = std::find(exts.begin(), exts.end(), own_ext) != exts.end();
  size_t start = 0;
  while (start <= search_path.size()) {
    size_t end = search_path.find(';', start);
    if (end == std::string_view::npos) end = search_path.size();
    const std::string dir(search_path.substr(start, end - start));
    start = end + 1;
    if (dir.empty() || !Utf8Path(dir).is_absolute()) continue;
    std::string base = dir;
    if (base.back() != '\\' && base.back() != '/') base += '\\';
    base += name;
    if (has_ext && IsExecutableFile(base)) return base;
    if (has_ext) continue;
    for (const auto& ext : exts) {
      if (IsExecutableFile(base + ext)) return base + ext;
    }
  }
  return std::nullopt;
}

tl::expected<void, std::string> CheckEnterable(const std::string& dir) {
  const DWORD attrs = GetFileAttributesW(Utf16(dir).c_str());
  int err = 0;
  if (attrs == INVALID_FILE_ATTRIBUTES) {
    // An errno code, so that strerror can word the reason as it does on the other systems.
    err = ENOENT;
  } else if ((attrs & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    err = ENOTDIR;
  }
  if (err == 0) return {};
  return tl::unexpected("chdir " + dir + ": " + std::strerror(err));
}

std::string ChildEnd::Text() const {
  if (exited) return "exit status " + std::to_string(status);
  // RunChild leaves exited false only after a stop, so one fixed text is enough.
  return "signal: killed";
}

tl::expected<ChildEnd, ChildError> RunChild(const ChildSpec& spec, const LineSink& on_line, std::stop_token stop) {
  // Checked here as well as in FindExecutable, since spec.program may have been filled in by other
  // means.
  if (IsBatchFile(spec.program)) {
    return tl::unexpected(ChildError{ChildError::Step::Start, "refusing to run a batch file: " + spec.program});
  }
  Handles hs;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!CreatePipe(&hs.h[0], &hs.h[1], &inherit, 0)) return tl::unexpected(Failure(ChildError::Step::OutPipe));
  if (!CreatePipe(&hs.h[2], &hs.h[3], &inherit, 0)) return tl::unexpected(Failure(ChildError::Step::ErrPipe));
  SetHandleInformation(hs.h[0], HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(hs.h[2], HANDLE_FLAG_INHERIT, 0);
  hs.h[4] = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  if (hs.h[4] == INVALID_HANDLE_VALUE) return tl::unexpected(Failure(ChildError::Step::Start));

  // The child and whatever it starts end with vorn (the job closes with it).
  hs.h[5] = CreateJobObjectW(nullptr, nullptr);
  if (hs.h[5] == nullptr) return tl::unexpected(Failure(ChildError::Step::Start));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(hs.h[5], JobObjectExtendedLimitInformation, &limits, sizeof limits);

  // Only the three standard handles go along, none of vorn's own.
  StdHandlesStartup startup(hs.h[4], hs.h[1], hs.h[3]);
  if (!startup.ok()) return tl::unexpected(Failure(ChildError::Step::Start));

  // CreateProcessW may write into the command line, so it gets a modifiable buffer.
  std::wstring line = WindowsCommandLine(spec.program, spec.args);
  std::wstring env = EnvironmentBlock();
  const std::wstring program = Utf16(spec.program);
  const std::wstring dir = Utf16(spec.dir);
  PROCESS_INFORMATION pi{};
  // Suspended until it is in the job: running earlier, it could start a process outside the job,
  // which a stop would not reach. An empty dir leaves the child in vorn's current directory.
  const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                      CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT |
                                          CREATE_NO_WINDOW,
                                      env.data(), dir.empty() ? nullptr : dir.c_str(), startup.info(), &pi);
  const DWORD start_error = GetLastError();
  if (!started) return tl::unexpected(ChildError{ChildError::Step::Start, WindowsErrorText(start_error)});
  AssignProcessToJobObject(hs.h[5], pi.hProcess);
  ResumeThread(pi.hThread);
  CloseHandle(pi.hThread);
  // Only the child writes into the pipes now: their ends close when it ends.
  hs.Close(1);
  hs.Close(3);
  hs.Close(4);

  Chunks chunks;
  std::thread out_reader(ReadPipe, hs.h[0], 0, std::ref(chunks));
  std::thread err_reader(ReadPipe, hs.h[2], 1, std::ref(chunks));
  {
    const HANDLE job = hs.h[5];
    // Ends the child together with the processes it started in the job. The job handle stays open
    // until RunChild returns, longer than this callback is registered.
    std::stop_callback kill_child(stop, [job] { TerminateJobObject(job, 1); });
    LineCutter cutters[2] = {LineCutter(Stream::Out, on_line), LineCutter(Stream::Err, on_line)};
    int open = 2;
    while (open > 0) {
      std::unique_lock lock(chunks.mu);
      chunks.cv.wait(lock, [&] { return !chunks.queue.empty(); });
      auto [index, text] = std::move(chunks.queue.front());
      chunks.queue.pop_front();
      // Released before the sink runs, so that slow handling of a line does not stall the readers.
      lock.unlock();
      if (text.empty()) {
        cutters[index].Finish();
        --open;
      } else {
        cutters[index].Feed(text);
      }
    }
  }
  // Both end marks have been taken, so the threads have nothing left to read; they must be gone
  // before chunks and the pipe handles are.
  out_reader.join();
  err_reader.join();

  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  const BOOL got = GetExitCodeProcess(pi.hProcess, &code);
  const DWORD wait_error = GetLastError();
  CloseHandle(pi.hProcess);
  if (!got) return tl::unexpected(ChildError{ChildError::Step::Wait, WindowsErrorText(wait_error)});
  ChildEnd end;
  end.stopped_by_caller = stop.stop_requested();
  end.exited = !end.stopped_by_caller;
  // Windows has no signals, so a stop is reported as 9, the number of SIGKILL, in place of the 1
  // given to TerminateJobObject. Other codes are passed on as int: 0xC0000005 shows as
  // -1073741819.
  end.status = end.stopped_by_caller ? 9 : static_cast<int>(code);
  return end;
}

}  // namespace platform
