/*
 * Downloads a batch into a local folder, one file at a time. Each file gets a checked local name,
 * a key that shows whether this batch already wrote it, then its URL and the fetch; a failure at
 * one of these stages becomes that file's result and the loop goes on. Results therefore stand in
 * the order of the input, and the keys live for one call only.
 */
#include "transfer/web_download.h"

#include <set>

#include "client/client.h"
#include "params/local_target.h"
#include "platform/local_files.h"
#include "platform/paths.h"
#include "text/text_util.h"

namespace transfer {
namespace {

// The local path, size and ok flag keep their defaults, so a failed result never points at a local
// file.
WebFileResult Failed(const WebFile& f, std::string message) {
  WebFileResult r;
  r.path = f.path;
  r.name = f.name;
  r.message = std::move(message);
  return r;
}

}  // namespace

tl::expected<std::string, std::string> PrepareLocalDir(std::string_view raw_target) {
  std::string dir(text::TrimSpace(raw_target));
  if (dir.empty()) {
    dir = platform::CurrentFolder();
    if (dir.empty()) dir = ".";
  }
  // The name is checked before anything is created, so a refused target leaves no new folder
  // behind.
  if (auto named = params::CheckLocalFolder(dir); !named) return tl::unexpected("create target dir: " + named.error());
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
    // Reached only by files that passed the name and duplicate checks, so a caller hears of no
    // request that is not attempted.
    if (settings.on_start) settings.on_start(url, local);
    auto size = FetchToFile(http, url, local, f.size, settings.stop);
    if (!size) {
      results.push_back(Failed(f, size.error()));
      continue;
    }
    // The key is entered only after a successful fetch. Of two records with the same name, the
    // second is refused if the first was written, but still gets its try if the first failed.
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
