#include "platform/long_path.h"

#include <vector>

namespace platform {
namespace {

bool IsSep(char c) { return c == '/' || c == '\\'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool HasDrive(std::string_view p) { return p.size() >= 2 && IsLetter(p[0]) && p[1] == ':'; }

// "\\?\..." or "\\.\...": the system takes it as it is.
bool IsDeviceForm(std::string_view p) {
  return p.size() >= 4 && IsSep(p[0]) && IsSep(p[1]) && (p[2] == '?' || p[2] == '.') && IsSep(p[3]);
}

// A working folder in the long form as the plain one it stands for.
std::string_view PlainForm(std::string_view p, std::string& keep) {
  if (p.size() >= 8 && IsDeviceForm(p) && p[2] == '?' && (p.substr(4, 3) == "UNC" || p.substr(4, 3) == "unc") &&
      IsSep(p[7])) {
    keep = "\\\\" + std::string(p.substr(8));
    return keep;
  }
  if (IsDeviceForm(p) && p[2] == '?') return p.substr(4);
  return p;
}

// The end of the element that starts at `from`.
size_t ElementEnd(std::string_view p, size_t from) {
  while (from < p.size() && !IsSep(p[from])) ++from;
  return from;
}

// The end of "server\share" (either part may be missing) starting at `from`.
size_t ShareEnd(std::string_view p, size_t from) {
  const size_t server = ElementEnd(p, from);
  return server < p.size() ? ElementEnd(p, server + 1) : server;
}

// The length of an absolute path's root: "C:" of "C:\x", "\\server\share"
// of "\\server\share\x"; 0 when the path is not absolute.
size_t RootLength(std::string_view p) {
  const WindowsRoot root = WindowsRootOf(p);
  if (root.kind == WindowsRoot::Kind::kDrive) return 2;
  if (root.kind != WindowsRoot::Kind::kShare) return 0;
  const size_t server = ElementEnd(p, 2);
  return server > 2 && root.name > server + 1 ? root.name : 0;  // "\\" or "\\server\" names no share
}

// Each element of `rest` in order, "." and empty ones dropped, ".." taking
// the one before it away (never the root).
std::vector<std::string_view> Elements(std::string_view rest) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i <= rest.size()) {
    size_t j = i;
    while (j < rest.size() && !IsSep(rest[j])) ++j;
    const std::string_view e = rest.substr(i, j - i);
    if (e == "..") {
      if (!out.empty()) out.pop_back();
    } else if (!e.empty() && e != ".") {
      out.push_back(e);
    }
    i = j + 1;
  }
  return out;
}

// The length of UTF-8 text in UTF-16 units.
size_t Utf16Units(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) != 0x80) n += c >= 0xF0 ? 2 : 1;
  }
  return n;
}

// The absolute form of `path`, "\"-separated, or "" when there is none.
std::string Absolute(std::string_view path, std::string_view cwd) {
  std::string joined;
  if (RootLength(path) == 0) {
    const size_t cwd_root = RootLength(cwd);
    if (cwd_root == 0) return "";
    const char drive = WindowsDriveRelative(path);
    if (drive != 0) {
      const bool same = HasDrive(cwd) && Upper(cwd[0]) == Upper(drive);
      joined = (same ? std::string(cwd) : std::string(1, drive) + ":") + "\\" + std::string(path.substr(2));
    } else if (!path.empty() && IsSep(path[0])) {
      joined = std::string(cwd.substr(0, cwd_root)) + std::string(path);
    } else {
      joined = std::string(cwd) + "\\" + std::string(path);
    }
    path = joined;
  }
  const size_t root = RootLength(path);
  std::string out(path.substr(0, root));
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  const std::vector<std::string_view> elements = Elements(path.substr(root));
  if (elements.empty()) return out + "\\";
  for (std::string_view e : elements) {
    out += '\\';
    out += e;
  }
  return out;
}

}  // namespace

WindowsRoot WindowsRootOf(std::string_view p) {
  using Kind = WindowsRoot::Kind;
  WindowsRoot root;
  if (HasDrive(p)) {
    root.kind = p.size() > 2 && IsSep(p[2]) ? Kind::kDrive : Kind::kDriveRelative;
    root.name = 2;
  } else if (IsDeviceForm(p)) {
    root.kind = Kind::kDevice;
    root.name = ElementEnd(p, 4);
    const std::string_view first = p.substr(4, root.name - 4);
    if ((first == "UNC" || first == "unc") && root.name < p.size()) root.name = ShareEnd(p, root.name + 1);
  } else if (p.size() >= 2 && IsSep(p[0]) && IsSep(p[1])) {
    root.kind = Kind::kShare;
    root.name = ShareEnd(p, 2);
  } else if (!p.empty() && IsSep(p[0])) {
    root.kind = Kind::kFolder;
  }
  root.size = root.name;
  while (root.size < p.size() && IsSep(p[root.size])) ++root.size;
  return root;
}

char WindowsDriveRelative(std::string_view path) {
  return HasDrive(path) && (path.size() == 2 || !IsSep(path[2])) ? path[0] : 0;
}

std::string WindowsLongPath(std::string_view path, std::string_view cwd, size_t limit) {
  if (path.empty() || IsDeviceForm(path)) return std::string(path);
  std::string keep;
  const std::string abs = Absolute(path, PlainForm(cwd, keep));
  if (abs.empty() || Utf16Units(abs) < limit) return std::string(path);
  if (HasDrive(abs)) return "\\\\?\\" + abs;
  return "\\\\?\\UNC\\" + abs.substr(2);
}

}  // namespace platform
