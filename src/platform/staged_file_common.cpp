// The parts of staged_file.h that are the same on every system.
#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/error_text.h"
#include "platform/paths.h"
#include "platform/staged_file.h"

namespace platform {

StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)),
      temp_(std::exchange(other.temp_, std::string())),
      handle_(std::exchange(other.handle_, -1)),
      replaces_(other.replaces_),
      beside_(other.beside_),
      guard_(std::exchange(other.guard_, -1)),
      name_(std::move(other.name_)),
      temp_name_(std::exchange(other.temp_name_, std::string())),
      folder_(std::exchange(other.folder_, -1)),
      cache_(std::exchange(other.cache_, -1)),
      held_(std::exchange(other.held_, -1)),
      access_list_(std::move(other.access_list_)),
      in_place_(other.in_place_) {}

std::string StagedFile::TempNameFor(const std::string& target, const unsigned char (&random)[8]) {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::string name = FileNameOf(target);
  // Enough of the name to tell whose file it is, cut where a character
  // starts, so that the temporary name stays within the system's limit.
  size_t keep = std::min<size_t>(name.size(), 40);
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  std::string temp = "." + name.substr(0, keep) + ".vorn-";
  for (unsigned char r : random) temp += kChars[r % (sizeof kChars - 1)];
  // The folder as the target names it, written as it is.
  if (target.ends_with(name)) return target.substr(0, target.size() - name.size()) + temp;
  return JoinPath(ParentFolder(target), temp);
}

std::string StagedFile::Failure(const char* op, int sys_errno) const {
  return std::string(op) + " " + target_ + ": " + SysErrorText(sys_errno);
}

std::string StagedFile::CreateFailure(int sys_errno) const {
  if (sys_errno == ENOENT || sys_errno == ENOTDIR) return Failure("open", sys_errno);
  return "create temporary file beside " + target_ + ": " + SysErrorText(sys_errno);
}

}  // namespace platform
