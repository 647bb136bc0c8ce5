// Starting vorn.exe on Windows: CreateProcessW with the arguments quoted as
// the program's start-up code reads them, an exact environment block, three
// pipes served by threads (so neither output stream can stall the other), a
// job object that holds the program and whatever it starts (the time limit
// ends them all; the memory cap and the peak are its accounting).
#include <windows.h>
#include <psapi.h>

#include <mutex>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "platform/command_line_windows.h"
#include "platform/std_handles_windows.h"
#include "platform/utf16_windows.h"
#include "support/scoped_env.h"
#include "support/vorn_process.h"

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// Closes the handle it holds when it goes away.
struct Handle {
  HANDLE h = nullptr;
  Handle() = default;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Close(); }
  void Close() {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = nullptr;
  }
};

// Made inheritable only while the child is created (under StartLock).
void Pipe(Handle& read, Handle& write) {
  if (!CreatePipe(&read.h, &write.h, nullptr, 0)) throw std::runtime_error("CreatePipe failed");
}

// Tests may start programs from several threads at once (the frozen-output
// test does). Each child's ends are inheritable only between this lock's
// taking and the child's creation, so no child holds another's pipe open
// (Wine does not keep to the handle list given to CreateProcessW).
std::mutex& StartLock() {
  static std::mutex mu;
  return mu;
}

void DrainPipe(HANDLE pipe, std::string* sink) {
  char buf[65536];
  DWORD n = 0;
  while (::ReadFile(pipe, buf, sizeof buf, &n, nullptr) && n > 0) sink->append(buf, n);
}

// Sorted "NAME=value" entries, each ended by a zero, the block by another.
std::wstring EnvironmentBlock(const std::map<std::string, std::string>& env) {
  std::wstring block;
  for (const auto& [k, v] : env) {
    block += platform::Utf16(k + "=" + v);
    block += L'\0';
  }
  block += L'\0';
  return block;
}

// The folder of this test program.
fs::path OwnFolder() {
  wchar_t self[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  return fs::path(std::wstring(self, n)).parent_path();
}

std::string Variable(const wchar_t* name) {
  const wchar_t* v = _wgetenv(name);
  return v != nullptr ? platform::Utf8(v) : std::string();
}

}  // namespace

RunResult RunProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                     const std::string& stdin_text, std::chrono::milliseconds limit, const fs::path& cwd,
                     const RunOptions& options) {
  CountRun();
  Handle in_read, in_write, out_read, out_write, err_read, err_write;
  Pipe(in_read, in_write);
  Pipe(out_read, out_write);
  Pipe(err_read, err_write);

  Handle job;
  job.h = CreateJobObjectW(nullptr, nullptr);
  if (job.h == nullptr) throw std::runtime_error("CreateJobObjectW failed");
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (options.address_space_limit > 0) {
    limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    limits.ProcessMemoryLimit = options.address_space_limit;
  }
  if (!SetInformationJobObject(job.h, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    throw std::runtime_error("SetInformationJobObject failed");
  }

  // Only the three standard handles go along.
  platform::StdHandlesStartup startup(in_read.h, out_write.h, err_write.h);
  if (!startup.ok()) throw std::runtime_error("UpdateProcThreadAttribute failed");

  const std::wstring program = platform::Utf16(argv.at(0));
  std::wstring line = platform::WindowsCommandLine(argv[0], std::vector<std::string>(argv.begin() + 1, argv.end()));
  std::wstring block = EnvironmentBlock(env);
  const std::wstring dir = cwd.wstring();
  PROCESS_INFORMATION pi{};
  BOOL started = FALSE;
  DWORD start_error = 0;
  {
    std::lock_guard lock(StartLock());
    for (HANDLE h : {in_read.h, out_write.h, err_write.h}) SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    // Suspended until it is in the job, so nothing it starts escapes the job.
    // Under Wine a start fails now and then with ERROR_INTERNAL_ERROR before
    // the program runs at all; such a start is tried again, twice at most.
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (attempt > 0) Sleep(200);
      started = CreateProcessW(
          program.c_str(), line.data(), nullptr, nullptr, TRUE,
          CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW,
          block.data(), dir.empty() ? nullptr : dir.c_str(), startup.info(), &pi);
      start_error = GetLastError();
      if (started || start_error != ERROR_INTERNAL_ERROR) break;
    }
    // The child holds its ends now (or there is no child): ours go.
    in_read.Close();
    out_write.Close();
    err_write.Close();
  }
  if (!started) {
    throw std::runtime_error("CreateProcessW " + argv[0] + ": " + platform::WindowsErrorText(start_error));
  }
  Handle process;
  process.h = pi.hProcess;
  if (!AssignProcessToJobObject(job.h, pi.hProcess)) {
    TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    throw std::runtime_error("AssignProcessToJobObject failed");
  }
  ResumeThread(pi.hThread);
  CloseHandle(pi.hThread);

  RunResult r;
  std::thread out_reader(DrainPipe, out_read.h, &r.out);
  std::thread err_reader(DrainPipe, err_read.h, &r.err);
  std::thread in_writer([&in_write, &stdin_text] {
    size_t written = 0;
    while (written < stdin_text.size()) {
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(stdin_text.size() - written, 1 << 16));
      DWORD put = 0;
      if (!WriteFile(in_write.h, stdin_text.data() + written, chunk, &put, nullptr)) break;  // it stopped reading
      written += put;
    }
    in_write.Close();
  });

  const auto ms = static_cast<DWORD>(std::max<int64_t>(0, limit.count()));
  if (WaitForSingleObject(pi.hProcess, ms) == WAIT_TIMEOUT) {
    r.timed_out = true;
    TerminateJobObject(job.h, 1);
    WaitForSingleObject(pi.hProcess, INFINITE);
  } else {
    // What the program started and left running goes too: the pipes end.
    TerminateJobObject(job.h, 1);
  }
  // A writer blocked on a full pipe stops: the reading end went with the job.
  in_writer.join();
  out_reader.join();
  err_reader.join();

  DWORD code = 0;
  if (!r.timed_out && GetExitCodeProcess(pi.hProcess, &code)) {
    // An exception's status (0xC0000005, ...) counts as a crash, as a signal
    // does on POSIX systems.
    r.exit_code = code >= 0xC0000000u ? -1 : static_cast<int>(code);
  }
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(pi.hProcess, &counters, sizeof counters) && counters.PeakWorkingSetSize > 0) {
    r.peak_rss_kib = static_cast<long>(counters.PeakWorkingSetSize / 1024);
  } else if (QueryInformationJobObject(job.h, JobObjectExtendedLimitInformation, &limits, sizeof limits, nullptr)) {
    r.peak_rss_kib = static_cast<long>(limits.PeakProcessMemoryUsed / 1024);
  }
  return r;
}

const std::string& VornBinary() {
  static const std::string path = platform::Utf8((OwnFolder() / VORN_BINARY_FROM_TESTS).lexically_normal().wstring());
  return path;
}

const std::string& TestsDir() {
  static const std::string path = platform::Utf8((OwnFolder() / VORN_TESTS_DIR_FROM_TESTS).lexically_normal().wstring());
  return path;
}

// No preloading on Windows: the tests that trap look-ups stay out there.
void TrapNameLookups(VornEnv&, const std::filesystem::path&) {
  ADD_FAILURE() << "name look-ups cannot be trapped on Windows";
}

std::map<std::string, std::string> SystemEnvironment(const fs::path& home) {
  // The home folder comes from USERPROFILE; the system folder is needed by
  // Windows' own libraries (sockets among them) and the temporary folder is
  // the test program's.
  const std::string root = Variable(L"SystemRoot");
  return {
      {"USERPROFILE", platform::Utf8(home.wstring())},
      {"SystemRoot", root},
      {"PATH", root + "\\system32;" + root},
      {"TEMP", Variable(L"TEMP")},
      {"TMP", Variable(L"TMP")},
      {"TZ", RuntimeTimeZone(kTestTimeZone)},
      // Retries and polling go on without their waits (a build with the tests).
      {"VORN_TEST_NO_WAIT", "1"},
  };
}

}  // namespace testsupport
