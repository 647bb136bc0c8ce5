#pragma once
// A file written under a temporary name beside its target and put in the
// target's place only once it is whole: until then a file that stood there
// stays exactly as it was. The temporary file goes again when the writer
// fails or gives up, and also when Ctrl-C or a termination request (SIGINT,
// SIGTERM, SIGHUP) ends the process meanwhile; on Windows whenever the
// process ends. Only a process killed outright on a POSIX system (SIGKILL, a
// crash) leaves it behind.
//
//   auto file = platform::StagedFile::Begin(target, 0666);  // a target that cannot be written is refused
//   if (!file) return file.error();
//   ... file->Write(bytes) ...
//   file->Commit();  // else the destructor removes the temporary file
#include <cstdint>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace platform {

class StagedFile {
 public:
  // Looks at what stands at `target` and makes the temporary file beside it.
  // The target may be missing, or a regular file this process may open for
  // writing, which is opened and left unchanged; a link, a folder or
  // anything else there is refused as OpenOwnFile refuses it (on Windows
  // also a device). The new file gets the permission bits of the file it
  // replaces, else `mode` less the umask. Errors, all naming the target T:
  // "open T: <cause>", "T is a symbolic link; refusing to follow it",
  // "T is not a regular file", "create temporary file beside T: <cause>".
  static tl::expected<StagedFile, std::string> Begin(const std::string& target, unsigned mode);

  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  StagedFile(const StagedFile&) = delete;
  ~StagedFile() { Discard(); }

  // Appends `data` whole. Error: "write T: <cause>".
  tl::expected<void, std::string> Write(std::string_view data);
  // Puts the file in the target's place; a file it replaces has its data
  // flushed to the disk first. Errors: "sync T: <cause>", "close T: <cause>",
  // "replace T: <cause>" (on Windows also "replace T: file exists" when T now
  // names a file Windows holds under another name: an 8.3 alias); the
  // temporary file is then removed and the target stays as it was.
  tl::expected<void, std::string> Commit();
  // Removes the temporary file (once); the target stays as it was.
  void Discard();

  const std::string& temp_path() const { return temp_; }

 private:
  StagedFile() = default;
  // `target`'s folder joined with "." + the start of its name + ".vorn-" +
  // eight characters from `random`.
  static std::string TempNameFor(const std::string& target, const unsigned char (&random)[8]);
  // "<op> T: <cause>" for an errno value.
  std::string Failure(const char* op, int sys_errno) const;
  // Why the temporary file could not be made: a missing folder on the way
  // is the target's own fault ("open T: <cause>"); anything else is told as
  // "create temporary file beside T: <cause>".
  std::string CreateFailure(int sys_errno) const;
  void Close();

  std::string target_;
  std::string temp_;
  intptr_t handle_ = -1;   // the open temporary file: a descriptor (a HANDLE on Windows)
  bool replaces_ = false;  // a file stood at the target
  // POSIX: the slot that removes the file on an interrupt; Windows: 1 while
  // the file is marked for deletion.
  int guard_ = -1;
};

}  // namespace platform
