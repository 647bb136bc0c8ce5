/*
 * Small text helpers for container logins, script uploads and file edits.
 * NormalizeShellScriptLineEndings does its work through ReplaceMatches; CountMatches scans by the
 * same rule, so with `all` its count equals the number of replacements.
 */
#include "terminal/container_text.h"

#include "text/text_util.h"

namespace terminal {

std::string ContainerLinuxUsername(std::string_view username) {
  const std::string_view name = text::TrimSpace(username);
  const size_t at = name.find('@');
  // "alice@corp" gives "alice", while "@corp" stays whole rather than becoming an empty name.
  if (at == std::string_view::npos || at == 0) return std::string(name);
  return std::string(text::TrimSpace(name.substr(0, at)));
}

std::string NormalizeShellScriptLineEndings(std::string content, std::string_view container_path) {
  // Without a "/", rfind gives npos and npos + 1 wraps to 0, so the whole path is the segment.
  // Dots in folder names don't count.
  const std::string_view base = container_path.substr(container_path.rfind('/') + 1);
  const size_t dot = base.rfind('.');
  if (dot == std::string_view::npos) return content;
  const std::string ext = text::LowerASCII(base.substr(dot));
  if (ext != ".sh" && ext != ".bash" && ext != ".zsh") return content;
  return ReplaceMatches(content, "\r\n", "\n", true);
}

size_t CountMatches(std::string_view hay, std::string_view needle) {
  if (needle.empty()) return 0;
  size_t n = 0;
  for (size_t at = hay.find(needle); at != std::string_view::npos; at = hay.find(needle, at + needle.size())) ++n;
  return n;
}

std::string ReplaceMatches(std::string_view hay, std::string_view needle, std::string_view with, bool all) {
  if (needle.empty()) return std::string(hay);
  std::string out;
  out.reserve(hay.size());
  size_t from = 0;
  for (size_t at = hay.find(needle); at != std::string_view::npos; at = hay.find(needle, from)) {
    out.append(hay.substr(from, at - from));
    out.append(with);
    // The search goes on in `hay`, behind the match, so inserted text is not matched again.
    from = at + needle.size();
    if (!all) break;
  }
  out.append(hay.substr(from));
  return out;
}

}  // namespace terminal
