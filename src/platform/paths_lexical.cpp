#include "platform/paths_lexical.h"

#include "platform/long_path.h"

namespace platform {
namespace {

using Kind = WindowsRoot::Kind;

bool IsSep(char c) { return c == '/' || c == '\\'; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Backslashed(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

}  // namespace

std::vector<std::string_view> WindowsElements(std::string_view path) {
  std::vector<std::string_view> out;
  for (size_t i = WindowsRootOf(path).size; i < path.size();) {
    size_t end = i;
    while (end < path.size() && !IsSep(path[end])) ++end;
    if (end > i) out.push_back(path.substr(i, end - i));
    i = end + 1;
  }
  return out;
}

std::string WindowsCleanPath(std::string_view path) {
  const WindowsRoot root = WindowsRootOf(path);
  if (path.empty() || root.kind == Kind::kDevice) return std::string(path);
  std::string out = Backslashed(path.substr(0, root.name));
  if (root.size > root.name) out += '\\';
  std::vector<std::string_view> kept;
  // Whether the path ends in a folder's separator: "a\", "a\.", "a\b\..".
  bool folder_end = false;
  for (size_t i = root.size; i < path.size();) {
    size_t end = i;
    while (end < path.size() && !IsSep(path[end])) ++end;
    const std::string_view e = path.substr(i, end - i);
    folder_end = end < path.size();
    if (e == ".") {
      folder_end = true;
    } else if (e == ".." && !kept.empty() && kept.back() != "..") {
      kept.pop_back();
      folder_end = true;
    } else if (e != ".." || !root.Anchored()) {
      kept.push_back(e);
    }
    while (end < path.size() && IsSep(path[end])) ++end;
    i = end;
  }
  if (kept.empty()) return out.empty() ? "." : out;
  for (size_t k = 0; k < kept.size(); ++k) {
    if (k > 0) out += '\\';
    out += kept[k];
  }
  if (folder_end && kept.back() != "..") out += '\\';
  return out;
}

std::string WindowsJoinPath(std::string_view dir, std::string_view rel) {
  const WindowsRoot d = WindowsRootOf(dir);
  const WindowsRoot r = WindowsRootOf(rel);
  const bool same_drive = r.kind == Kind::kDriveRelative && (d.kind == Kind::kDrive || d.kind == Kind::kDriveRelative) &&
                          Upper(dir[0]) == Upper(rel[0]);
  if (r.kind == Kind::kFolder && (d.kind == Kind::kDrive || d.kind == Kind::kShare)) {
    return WindowsCleanPath(std::string(dir.substr(0, d.name)) + std::string(rel));
  }
  if (same_drive) return WindowsJoinPath(dir, rel.substr(2));
  if (r.kind != Kind::kNone) return WindowsCleanPath(rel);
  std::string joined(dir);
  // "C:" and "x" make "C:x"; a folder ending in a separator needs no other.
  if (!joined.empty() && !IsSep(joined.back()) && !(d.kind == Kind::kDriveRelative && d.size == dir.size())) {
    joined += '\\';
  }
  joined += rel;
  return d.kind == Kind::kDevice ? joined : WindowsCleanPath(joined);
}

std::string WindowsParentFolder(std::string_view path) {
  const WindowsRoot root = WindowsRootOf(path);
  if (root.size == path.size()) return std::string(path);
  size_t end = path.size();
  while (end > root.size && !IsSep(path[end - 1])) --end;  // the last element off
  if (end == root.size) return std::string(path.substr(0, root.size));
  if (end == path.size()) --end;  // "a\b\": the last element is the empty one after "b"
  while (end > root.size && IsSep(path[end - 1])) --end;
  return std::string(path.substr(0, end > root.size ? end : root.size));
}

std::string WindowsFileNameOf(std::string_view path) {
  const size_t start = WindowsRootOf(path).size;
  size_t begin = path.size();
  while (begin > start && !IsSep(path[begin - 1])) --begin;
  return std::string(path.substr(begin));
}

}  // namespace platform
