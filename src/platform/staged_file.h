#pragma once
// A file written under a temporary name and put in its target's place only
// once it is whole: until then a file that stood there stays exactly as it
// was. The temporary file goes again when the writer fails or gives up, and
// also when a signal ends the process meanwhile (on POSIX systems those of
// staged_file_guard.h; on Windows whatever ends the process). Only a
// process killed outright on a POSIX system (SIGKILL, a crash) leaves it
// behind (".NAME.vorn-XXXXXXXX" beside the target or in the cache folder).
//
// POSIX systems: the temporary file is made beside the target; where the
// folder takes no new file but the target may be written, in the user's
// cache folder (~/.cache/vorn). Begin opens the target's folder (and the
// cache folder) once, and every later step works in the folders so opened:
// a folder on the path moved or swapped for a link meanwhile changes
// nothing elsewhere. Begin also keeps the file it found at the target open
// (O_PATH) until the end, so no file made anew there can take its number.
// The whole file replaces the target by rename where it is beside it, the
// folder lets this process rename over what stands at the target (a sticky
// folder: only the owner of the file or of the folder) and it can take the
// owner, group, permission bits (no set-id or sticky bits) and access list
// of the file Begin found (none where it had none, whatever list the
// folder's default list gave the temporary file). Otherwise it is copied
// into the target, which keeps its owner, group, mode, access list,
// extended attributes and other hard links; the copy goes only into the
// very file Begin found there, and fails ("replace T: the file was
// replaced during the transfer") when another file stands there now.
// Before the copy empties the target, the disk must have room for what the
// file grows by, in the blocks free to any user ("write T: no space left
// on device" otherwise, the target unchanged); a failure of the copy
// itself, a process killed outright meanwhile or a power cut leaves it
// incomplete.
// A guarded signal that comes during the copy, in whichever thread, ends
// the process once the copy is done; one that ends the process before the
// copy begins leaves the target as it is. Windows: beside the target, then
// renamed over it.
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
  // Looks at what stands at `target` and makes the temporary file. The
  // target may be missing, or a regular file this process may open for
  // writing, which is opened and left unchanged; a link, a folder or
  // anything else there is refused as OpenOwnFile refuses it (on Windows
  // also a device), and so is a new file in a folder that takes none. A new
  // file gets `mode` less the umask; a temporary file that will replace one
  // stays readable and writable by its owner alone until it is whole.
  // Errors, all naming the target T: "open T: <cause>", "T is a symbolic
  // link; refusing to follow it", "T is not a regular file", "create
  // temporary file beside T: <cause>", and (POSIX) "create temporary copy
  // of T in <cache folder>: <cause>".
  static tl::expected<StagedFile, std::string> Begin(const std::string& target, unsigned mode);

  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  StagedFile(const StagedFile&) = delete;
  ~StagedFile() { Discard(); }

  // Appends `data` whole. Error: "write temporary copy of T: <cause>" (on
  // Windows "write T: <cause>").
  tl::expected<void, std::string> Write(std::string_view data);
  // Puts the file in the target's place; a file it replaces has its data
  // flushed to the disk first. Errors before the target is touched, which
  // then stays as it was: "sync temporary copy of T: <cause>", "close
  // temporary copy of T: <cause>", "replace T: <cause>" (on Windows "sync
  // T", "close T", "replace T", also "replace T: file exists" when T now
  // names a file Windows holds under another name: an 8.3 alias), and a
  // refusal of what now stands at T as in Begin. A failed copy into the
  // target ("truncate T", "read temporary copy of T", "write T", "sync T",
  // "close T": <cause>) leaves the target incomplete. (POSIX) "replace T:
  // the file was replaced during the transfer" where the file must be
  // copied in and another file stands at T now, which is left as it is;
  // "write T: no space left on device" where the disk has no room for what
  // the target grows by, which is left as it is; "replace T: the temporary
  // file was removed or replaced during the transfer" where no file stood
  // at T and the temporary name no longer names the file written; "write
  // T: interrupted system call" where a signal is ending the process before
  // the copy begins, the target left as it is. The temporary file is
  // removed either way.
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
  // POSIX: makes the temporary file in the folder open as `dir`, named
  // from `near` (TempNameFor), with `bits`, each name tried given to the
  // guard's slot before the file is made, and sets temp_ and temp_name_:
  // the descriptor, or -1 with errno.
  int MakeTemp(int dir, const std::string& near, unsigned bits);
  // POSIX: the folder the temporary file is in.
  int TempFolder() const { return beside_ ? folder_ : cache_; }
  // POSIX: whether the temporary name still names the open temporary file.
  bool TempStillThere() const;
  // POSIX: opens what stands at the target as Begin describes, and holds it
  // (held_, access_list_, in_place_, replaces_); nothing where it is missing.
  tl::expected<void, std::string> HoldTarget();
  // POSIX: the steps of Commit.
  tl::expected<void, std::string> CommitNew();
  bool RenameOver();
  tl::expected<void, std::string> CopyIntoTarget();

  std::string target_;
  std::string temp_;
  intptr_t handle_ = -1;   // the open temporary file: a descriptor (a HANDLE on Windows)
  bool replaces_ = false;  // a file stood at the target
  bool beside_ = true;     // POSIX: the temporary file is in the target's folder
  // POSIX: the slot that removes the file on a signal; Windows: 1 while the
  // file is marked for deletion.
  int guard_ = -1;
  // POSIX: the target's name in its folder, the temporary file's in its own.
  std::string name_;
  std::string temp_name_;
  int folder_ = -1;        // POSIX: the target's folder, opened by Begin (O_PATH)
  int cache_ = -1;         // POSIX: the cache folder, where the temporary file is in it
  int held_ = -1;          // POSIX: the file Begin found at the target (O_PATH)
  // POSIX: that file's POSIX access list, as the attribute holds it (empty:
  // none), which the file that replaces it by rename takes.
  std::string access_list_;
  bool in_place_ = false;  // POSIX: the target is copied into, never renamed over (its access list is unreadable)
};

}  // namespace platform
