/*
 * Holds the checks and conversions behind a push. Sources, destination and names are tested as
 * text, while collecting files and building the table form also read the local disk. For a file
 * push, checked sources become a set of accepted paths plus refusal lines, and the accepted paths
 * are then rewritten to storage paths and put into the request body. Nothing here sends a request
 * or keeps state between calls.
 */
#include "transfer/push.h"

#include <array>

#include "client/multipart.h"
#include "codes/names.h"
#include "codes/try.h"
#include "data/path.h"
#include "platform/home.h"
#include "platform/path_lookup.h"
#include "platform/paths.h"
#include "text/text_util.h"

namespace transfer {
namespace {

codes::CliError Invalid(const std::string& error) { return codes::New(codes::kInvalidInput, codes::ErrorDetail(error)); }

// The pieces of `s` between the separators, empty ones included.
std::vector<std::string_view> Split(std::string_view s, std::string_view seps) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    // The extra round at i == s.size() closes the last piece, so "a,b" gives two pieces and an
    // empty text gives one empty piece. The pieces are views and live no longer than the text
    // behind `s`.
    if (i == s.size() || seps.find(s[i]) != std::string_view::npos) {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

bool HasDotDotSegment(std::string_view path) {
  for (std::string_view seg : Split(path, "/\\")) {
    if (seg == "..") return true;
  }
  return false;
}

// The comparison is purely textual, so ".." has to be refused first: "/work/alice/../bob" begins
// with the right prefix yet leads elsewhere. For a named user the "/" is added before comparing,
// or "/work/alicebob" would pass as alice's. Without a user the prefix already ends in "/".
bool UnderPersonalDir(std::string_view piece, std::string_view user) {
  if (HasDotDotSegment(piece)) return false;
  const std::string prefix = PersonalPrefix(user);
  if (user.empty()) return piece.starts_with(prefix);
  return piece == prefix || piece.starts_with(prefix + "/");
}

// The last element of a path, trailing separators ignored; on Windows "\"
// separates as "/" does (a walked folder gives such paths).
std::string_view BaseName(std::string_view path) {
  while (path.size() > 1 && platform::IsPathSeparator(path.back())) path.remove_suffix(1);
  size_t i = path.size();
  while (i > 0 && !platform::IsPathSeparator(path[i - 1])) --i;
  // A path of one character is returned whole, so "/" stays "/" instead of becoming empty;
  // "/work/a/" gives "a".
  return i == 0 || path.size() == 1 ? path : path.substr(i);
}

bool IsFolderName(std::string_view seg) {
  if (seg.empty() || seg.size() > 50) return false;
  for (char c : seg) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum && c != '_' && c != '.' && c != '-' && c != '\\' && c != '/') return false;
  }
  return true;
}

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  // The search goes on behind the inserted text, so a replacement that itself contains `from` is
  // not expanded again and the loop ends. `from` must not be empty, since an empty text is found
  // at every position.
  for (size_t i = s.find(from); i != std::string::npos; i = s.find(from, i + to.size())) s.replace(i, from.size(), to);
}

// Strings rather than single chars, because the full-width marks take several bytes each. The
// order decides which one is named when a file name holds more than one.
constexpr std::array<std::string_view, 24> kForbiddenChars = {
    " ", "<", ">", "/", "\\", "|", ":", "*", "?", "#", "$", "￥", "&", "+", "《", "》", "。", "】", "【", "[", "]", ";",
    "=", "~"};
// Compared with the end of the name, so ".html" and ".aspx" need entries of their own: a name
// ending in ".html" does not end in ".htm".
constexpr std::array<std::string_view, 14> kRefusedExtensions = {
    ".cmd", ".asp", ".jsp", ".php", ".bat", ".cgi", ".htm", ".html", ".aspx", ".exe", ".py", ".pl", ".rb", ".sh"};

}  // namespace

std::string PersonalPrefix(std::string_view user) { return "/work/" + std::string(user); }

tl::expected<std::vector<std::string>, codes::CliError> CheckPushSources(std::string_view source,
                                                                        std::string_view user) {
  std::vector<std::string> pieces;
  for (std::string_view raw : Split(source, ",")) {
    std::string_view piece = text::TrimSpace(raw);
    if (!piece.empty()) pieces.emplace_back(piece);
  }
  bool ok = !pieces.empty();
  // One piece outside the directory refuses the whole list; no partial list is returned.
  for (const auto& p : pieces) ok = ok && UnderPersonalDir(p, user);
  if (!ok) return tl::unexpected(Invalid("路径无效，输入/work/" + std::string(user) + "...格式路径的文件"));
  return pieces;
}

tl::expected<void, codes::CliError> CheckPushDestination(std::string_view dest) {
  // The added "/" makes the match end at a folder boundary, so "/Files2" is refused.
  if (dest == data::kRootPath || dest.starts_with(std::string(data::kRootPath) + "/")) return {};
  return tl::unexpected(Invalid("路径无效，输入/Files/...格式路径"));
}

tl::expected<void, codes::CliError> CheckDestinationFolderNames(std::string_view dest) {
  while (!dest.empty() && dest.front() == '/') dest.remove_prefix(1);
  while (!dest.empty() && dest.back() == '/') dest.remove_suffix(1);
  for (std::string_view seg : Split(dest, "/")) {
    // Doubled slashes leave empty segments, which are skipped rather than refused: "/Files//a"
    // checks "Files" and "a".
    if (!seg.empty() && !IsFolderName(seg)) {
      return tl::unexpected(
          Invalid("文件夹名称只支持字母、数字、\"_\"、\"-\"和\".\"，文件夹名称不能超过50个字符"));
    }
  }
  return {};
}

// The tests run in a fixed order and the first hit is the one reported: "a b.exe" is refused for
// its space, not for ".exe". Only the last path element is tested, so a space in a parent folder
// does no harm. Where "\" is not a separator it stays in the name and is refused as a forbidden
// character.
std::string PushFileRefusal(std::string_view path) {
  const std::string name(BaseName(path));
  std::string shown = data::CleanPath(path);  // also turns "\" into "/"
  if (name.size() > 150) return "限制150个字符 " + name + "\n";
  for (std::string_view c : kForbiddenChars) {
    if (name.find(c) != std::string::npos) return "文件名不能包含 " + std::string(c) + "，已跳过" + shown + "\n";
  }
  for (std::string_view ext : kRefusedExtensions) {
    if (name.ends_with(ext)) return "不支持文件类型 " + std::string(ext) + "，已跳过" + shown + "\n";
  }
  return "";
}

PushEntries CollectPushEntries(const std::vector<std::string>& sources) {
  std::vector<std::string> candidates;
  for (const auto& src : sources) {
    if (!platform::IsFolder(src)) {
      candidates.push_back(src);
      continue;
    }
    // "/"-separated on every system: these are the paths the platform gets.
    for (std::string& file : platform::FilesUnder(src)) candidates.push_back(std::move(file));
  }
  PushEntries out;
  for (auto& c : candidates) {
    std::string refusal = PushFileRefusal(c);
    if (refusal.empty()) {
      // A file reached through overlapping sources, such as a folder and a file inside it, is kept
      // once here. Its refusal line would appear once per source, as the refusals go into a plain
      // list.
      out.paths.insert(std::move(c));
    } else {
      out.refusals.push_back(std::move(refusal));
    }
  }
  return out;
}

std::string FillEnvTemplate(std::string_view tmpl, std::string_view project, std::string_view user) {
  // Without an "@", find gives npos and substr takes the whole name; "alice@lab" gives "alice".
  std::string_view name = user.substr(0, user.find('@'));
  std::string out(tmpl);
  ReplaceAll(out, "{project_id}", project);
  ReplaceAll(out, "{username}", name);
  return out;
}

std::vector<std::string> RewriteToStorage(const std::set<std::string>& paths, std::string_view prefix,
                                          std::string_view storage) {
  std::vector<std::string> out;
  out.reserve(paths.size());
  for (std::string p : paths) {
    // The prefix carries no trailing "/" for a named user, so the one in the path survives:
    // "/work/alice/x" with storage "/store/p1" becomes "/store/p1/x". A path without the prefix
    // passes through unchanged.
    if (size_t i = p.find(prefix); i != std::string::npos) p.replace(i, prefix.size(), storage);
    out.push_back(std::move(p));
  }
  return out;
}

jsonv::Value PushFilesBody(const std::vector<std::string>& storage_paths, const std::string& project,
                           const std::string& dest, const std::string& zone) {
  jsonv::Array list;
  for (const auto& p : storage_paths) list.emplace_back(p);
  jsonv::Object body = jsonv::Object::Record();
  body.set("srcFilePathList", jsonv::Value(std::move(list)));
  body.set("projectId", project);
  body.set("menuPath", dest);
  body.set("dataCategory", "sdk");
  body.set("sourceZone", zone);
  body.set("targetZone", zone);
  body.set("sourceSubnet", "hpc");
  return jsonv::Value(std::move(body));
}

bool LocalPathExists(const std::string& path) { return platform::PathInfoOf(path).has_value(); }

std::string TableNameFromSource(std::string_view source) {
  std::string_view base = BaseName(source);
  size_t dot = base.rfind('.');
  return std::string(dot == std::string_view::npos ? base : base.substr(0, dot));
}

tl::expected<void, codes::CliError> ValidateTableName(std::string_view name) {
  if (name.size() <= 100) return {};
  return tl::unexpected(Invalid("表格名称为100个字节以内，字母、数字、\"_\"、\"-\"和\".\"，且不能重复"));
}

tl::expected<std::pair<std::string, std::string>, std::string> BuildPushTableMultipart(const std::string& path,
                                                                                     const std::string& name,
                                                                                     const std::string& project) {
  std::string body;
  client::MultipartWriter w(client::StringSink(body));
  // Each step runs only if the one before succeeded, so `r` holds the first error when VORN_TRY
  // looks at it. Close has to come last, as it ends the form.
  auto r = w.WriteField("projectId", project);
  if (r) r = w.WriteField("name", name);
  if (r) r = w.WriteFile("file", std::string(BaseName(path)), path);
  if (r) r = w.Close();
  VORN_TRY(r);
  return std::pair<std::string, std::string>(std::move(body), w.ContentType());
}

}  // namespace transfer
