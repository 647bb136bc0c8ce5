#include "transfer/web_download.h"

#include <algorithm>
#include <array>
#include <set>

#include "client/client.h"
#include "platform/local_files.h"
#include "platform/paths.h"
#include "text/quote.h"
#include "text/text_util.h"
#include "text/utf8.h"

namespace transfer {
namespace {

bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// CON, PRN, AUX, NUL, COM0-9, LPT0-9 (the digit also a superscript 1, 2 or
// 3), CONIN$ and CONOUT$, before any extension and trailing blanks, in any
// letter case.
bool IsWindowsDeviceName(std::string_view name) {
  std::string stem = text::LowerASCII(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  static const std::array<std::string_view, 6> kFixed = {"con", "prn", "aux", "nul", "conin$", "conout$"};
  for (auto d : kFixed) {
    if (stem == d) return true;
  }
  if (!stem.starts_with("com") && !stem.starts_with("lpt")) return false;
  const std::string_view digit = std::string_view(stem).substr(3);
  static const std::array<std::string_view, 3> kSuperscripts = {"\u00b9", "\u00b2", "\u00b3"};
  return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') ||
         std::find(kSuperscripts.begin(), kSuperscripts.end(), digit) != kSuperscripts.end();
}

// The form two local paths are compared in: Windows file names ignore case.
std::string SameFileKey(const std::string& path, NameRules rules) {
  return rules == NameRules::Windows ? text::LowerUnicode(path) : path;
}

WebFileResult Failed(const WebFile& f, std::string message) {
  WebFileResult r;
  r.path = f.path;
  r.name = f.name;
  r.message = std::move(message);
  return r;
}

}  // namespace

tl::expected<std::string, std::string> LocalFileName(std::string_view remote_name, NameRules rules) {
  const size_t cut = remote_name.find_last_of("/\\");
  const std::string_view name = cut == std::string_view::npos ? remote_name : remote_name.substr(cut + 1);
  const auto refuse = [&] { return tl::unexpected("invalid local file name " + text::Quote(remote_name)); };
  if (name.empty() || name == "." || name == "..") return refuse();
  for (size_t i = 0; i < name.size();) {
    size_t len = 0;
    const char32_t cp = text::DecodeRune(name, i, &len);
    if (!text::InvalidRune(cp, len) && IsControl(cp)) return refuse();
    i += len;
  }
  if (rules == NameRules::Windows && (name.find(':') != std::string_view::npos || IsWindowsDeviceName(name))) {
    return refuse();
  }
  return std::string(name);
}

tl::expected<std::string, std::string> PrepareLocalDir(std::string_view raw_target) {
  std::string dir(text::TrimSpace(raw_target));
  if (dir.empty()) {
    dir = platform::CurrentFolder();
    if (dir.empty()) dir = ".";
  }
  if (auto made = platform::MakeDirectories(dir, 0755); !made) return tl::unexpected("create target dir: " + made.error());
  return dir;
}

std::string DownloadFileURL(std::string_view base_url, const std::string& id, const std::string& project,
                            const std::string& zone) {
  return std::string(base_url) + kDownloadFilePath + "?" +
         client::EncodeQuery({{"id", {id}}, {"projectId", {project}}, {"zone", {zone}}});
}

jsonv::Value WebFileResult::ToJSON() const {
  jsonv::Object o = jsonv::Object::Record();
  o.set("path", path);
  o.set("name", name);
  o.set("local_path", local_path);
  o.set("size", jsonv::Value(static_cast<long long>(size)));
  o.set("status", ok ? "success" : "failed");
  o.set_omitempty("message", message);
  return jsonv::Value(std::move(o));
}

std::vector<WebFileResult> DownloadWebFiles(client::Client& http, const std::vector<WebFile>& files,
                                            const WebDownloadSettings& settings) {
  std::vector<WebFileResult> results;
  results.reserve(files.size());
  std::set<std::string> written;  // SameFileKey of each local file this batch wrote
  for (const WebFile& f : files) {
    auto name = LocalFileName(f.name, settings.rules);
    if (!name) {
      results.push_back(Failed(f, name.error()));
      continue;
    }
    const std::string local = platform::JoinPath(settings.dir, *name);
    const std::string key = SameFileKey(local, settings.rules);
    if (written.contains(key)) {
      results.push_back(Failed(f, "local file " + local + " already written in this batch"));
      continue;
    }
    const std::string url = DownloadFileURL(http.BaseURL(), f.id, settings.project, settings.zone);
    if (settings.on_start) settings.on_start(url, local);
    auto size = FetchToFile(http, url, local, f.size, settings.stop);
    if (!size) {
      results.push_back(Failed(f, size.error()));
      continue;
    }
    written.insert(key);
    WebFileResult done;
    done.path = f.path;
    done.name = f.name;
    done.local_path = local;
    done.size = *size;
    done.ok = true;
    results.push_back(std::move(done));
  }
  return results;
}

}  // namespace transfer
