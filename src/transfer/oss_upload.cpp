/*
 * Uploads local files straight to the object store and then registers them as data files.
 * UploadViaOSS drives it: the zone picks the storage environment, the target directory's ID gets a
 * temporary token, the token makes the store client, and each checked source is written under the
 * token's key. A file that fails to upload is counted and the batch goes on; those that succeeded
 * are registered together in one last request. The token links these steps: its key serves the
 * object names and the sample number, its prefix the registered paths.
 */
#include "transfer/oss_upload.h"

#include <memory>

#include "client/client.h"
#include "codes/names.h"
#include "codes/try.h"
#include "data/helpers.h"
#include "data/lookup.h"
#include "jsonv/members.h"
#include "output/width.h"
#include "text/quote.h"
#include "transfer/random_hex.h"
#include "transfer/uploader.h"

namespace transfer {
namespace {

// A text member of the answer; absent or null is "". The reason names the
// member, never its value.
tl::expected<std::string, std::string> TextMember(const jsonv::Value& data, const char* name) {
  const jsonv::Value* v = data.get(name);
  if (v == nullptr || v->is_null()) return std::string();
  if (!v->is_string()) {
    return tl::unexpected(jsonv::Mismatch(*v, name, "string"));
  }
  return v->as_string();
}

// No data or null gives an empty token instead of an error, which FetchToolsToken then reports as
// incomplete. A member of a wrong type ends the read with its reason.
tl::expected<ToolsToken, std::string> ReadToolsToken(const std::optional<jsonv::Value>& data) {
  ToolsToken t;
  if (!data || data->is_null()) return t;
  if (!data->is_object()) {
    return tl::unexpected(jsonv::MismatchInto(*data, "the tools token"));
  }
  const std::pair<const char*, std::string*> fields[] = {
      {"accessKeyId", &t.access_key_id}, {"accessKeySecret", &t.access_key_secret}, {"stsToken", &t.sts_token},
      {"stsDuration", &t.sts_duration},  {"bucket", &t.bucket},                     {"key", &t.key},
      {"region", &t.region},             {"prefix", &t.prefix},                     {"endpoint", &t.endpoint}};
  for (const auto& [name, out] : fields) {
    VORN_TRY_ASSIGN(*out, TextMember(*data, name));
  }
  return t;
}

}  // namespace

std::optional<std::string> SDKEnvForZone(std::string_view zone) {
  if (zone == "ve") return std::string("tos");
  return std::nullopt;
}

std::string ObjectPath(const ToolsToken& token, std::string_view object_key) {
  // Drops one slash so that the join has a single one: prefix "p" and key "/a/b" give "p/a/b".
  if (object_key.starts_with('/')) object_key.remove_prefix(1);
  return token.prefix + "/" + std::string(object_key);
}

// Example: "x/webUpload/u1/S9/" splits into x, webUpload, u1 and S9, and gives "S9".
// "webUpload/u1" has just one segment after the marker, so project "7" gives "VIR7".
std::string SampleNumFromKey(std::string_view key, std::string_view project_id) {
  // Without this, "webUpload/u1/" would split off an empty last segment and give an empty sample
  // number.
  if (key.ends_with('/')) key.remove_suffix(1);
  std::vector<std::string_view> segs;
  for (size_t start = 0;;) {
    const size_t slash = key.find('/', start);
    segs.push_back(key.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  // Written as i + 2 because size() - 2 would wrap around for a key of one segment.
  for (size_t i = 0; i + 2 < segs.size(); ++i) {
    if (segs[i] == "webUpload") return std::string(segs[i + 2]);
  }
  return "VIR" + std::string(project_id);
}

tl::expected<ToolsToken, codes::CliError> FetchToolsToken(client::Client& http, const std::string& project_id,
                                                          const std::string& env, const std::string& zone,
                                                          const std::string& menu_id) {
  jsonv::Object body = jsonv::Object::Record();
  body.set("action", "UPLOAD");
  body.set("project", project_id);
  body.set("env", env);
  body.set("zone", zone);
  body.set("menuId", menu_id);
  VORN_TRY_ASSIGN(auto resp, http.Do(client::WithModule({}, "data"), "POST", kToolsTokenPath,
                                     {client::WithBody(jsonv::Value(std::move(body))), client::WithDomain(),
                                      client::WithTimeout(std::chrono::milliseconds(0))}));
  auto token = ReadToolsToken(resp.Data);
  if (!token) {
    return tl::unexpected(codes::New(codes::kSystemError, codes::ErrorDetail("unmarshal tools token: " + token.error())));
  }
  if (token->access_key_id.empty() || token->bucket.empty() || token->endpoint.empty()) {
    return tl::unexpected(codes::New(codes::kSystemError, codes::ErrorDetail("incomplete tools token response")));
  }
  return std::move(*token);
}

tl::expected<void, codes::CliError> RegisterOssFiles(client::Client& http, const OssRegisterTarget& target,
                                                     const std::vector<OssRegisterFile>& files,
                                                     const std::string& task_id, const ToolsToken& token) {
  jsonv::Array rows;
  for (const auto& f : files) {
    jsonv::Object row = jsonv::Object::Record();
    row.set("fileName", f.file_name);
    row.set("ossPath", f.oss_path);
    row.set("ossSize", jsonv::Value(static_cast<long long>(f.oss_size)));
    row.set("uid", f.uid);
    row.set("zone", f.zone);
    rows.emplace_back(std::move(row));
  }
  jsonv::Object body = jsonv::Object::Record();
  body.set("projectId", target.project_id);
  body.set("level", "project");
  body.set("menuId", target.menu_id);
  body.set("zone", target.zone);
  body.set("files", jsonv::Value(std::move(rows)));
  body.set("virtualPath", target.virtual_path);
  // Taken from the token's key, which the whole batch shares, not from the object key of a single
  // file.
  body.set("sampleNum", SampleNumFromKey(token.key, target.project_id));
  body.set("__computedFolderMetadata", jsonv::Value(jsonv::Object()));
  body.set("taskId", task_id);
  VORN_TRY(http.Do(client::WithModule({}, "data"), "POST", kOssRegisterPath,
                   {client::WithBody(jsonv::Value(std::move(body))), client::WithDomain(),
                    client::WithTimeout(std::chrono::milliseconds(0))}));
  return {};
}

void ProgressPrinter::operator()(int64_t total, int64_t consumed) {
  if (total <= 0) return;
  // The product is worked out in 128 bits, as consumed * 100 could overflow int64_t. The division
  // rounds down, so 100 is not shown before consumed reaches total.
  const int64_t pct = static_cast<int64_t>(static_cast<__int128>(consumed) * 100 / total);
  // Held across the sink call too, so that lines from several workers come out one at a time and
  // in rising order. A sink must not call back into this printer.
  std::lock_guard lock(mu_);
  // With 20 printed last, 29 is dropped and 30 is printed; with 95 last, 100 still gets its line.
  // A late event with a lower or equal figure is dropped, so the percentage does not go back.
  if (pct <= last_pct_ || (pct - last_pct_ < 10 && pct < 100)) return;
  last_pct_ = pct;
  if (sink_) sink_("  [upload] " + name_ + ": " + std::to_string(pct) + "%\n");
}

tl::expected<void, StoreError> PutFileViaSDK(ObjectStore& store, const std::string& bucket, const std::string& key,
                                             const std::string& path, int64_t size,
                                             const ProgressPrinter::Sink& progress) {
  // A file of exactly 50 MiB already goes in parts, and needs three of at most 20 MiB.
  if (size < kMultipartThreshold) return store.PutFile(bucket, key, path);
  // Shared, because std::function needs a copyable callable and the printer's mutex cannot be
  // copied. Copies of the listener then also work on the same last_pct_.
  auto printer = std::make_shared<ProgressPrinter>(text::SanitizeText(LocalBaseName(path), text::Keep::Line),
                                                   progress);
  MultipartOptions opts;
  opts.part_size = kUploadPartSize;
  opts.workers = 3;
  opts.checkpoint = true;
  opts.listener = [printer](int64_t total, int64_t consumed) { (*printer)(total, consumed); };
  return store.UploadFileInParts(bucket, key, path, opts);
}

}  // namespace transfer

namespace transfer {

tl::expected<OssUploadResult, codes::CliError> Uploader::UploadViaOSS(const std::vector<std::string>& src_paths,
                                                                      const std::string& target_dir) {
  if (src_paths.empty()) return tl::unexpected(codes::New(codes::kSourceNotFound, codes::ErrorDetail("no source files given")));
  auto [zone, project] = data::ZoneProjectFromCfg(cfg_);
  const std::optional<std::string> env = SDKEnvForZone(zone);
  if (!env) {
    jsonv::Object d;
    d.set("error", "SDK direct upload is not supported in region " + text::Quote(zone) +
                       " yet; use --type web instead");
    d.set("zone", zone);
    return tl::unexpected(codes::New(codes::kUploadNoRows, jsonv::Value(std::move(d))));
  }
  // The token is asked for by the directory's ID, so the look-up has to come first.
  VORN_TRY_ASSIGN(auto dir,
                  data::LookupDirectoryByPathInProject(cfg_, http_, target_dir, codes::kUploadFolderRefused, "", ""));
  VORN_TRY_ASSIGN(auto token, FetchToolsToken(http_, project, *env, zone, dir.ID));

  StoreOptions opts;
  opts.endpoint = token.endpoint;
  opts.region = token.region;
  opts.credentials = {token.access_key_id, token.access_key_secret, token.sts_token};
  opts.max_retries = 3;
  // A factory set in the hooks takes the place of the TOS client and gets the same options.
  auto store = hooks_.store_factory ? hooks_.store_factory(opts) : NewTosClient(opts);
  if (!store) {
    return tl::unexpected(codes::New(codes::kSystemError, codes::ErrorDetail("create storage client: " + store.error())));
  }
  const std::string task_id = RandomHex(16);

  // Every source is checked before the first object is written, so that a
  // bad one leaves nothing behind in the store.
  std::vector<LocalSource> sources;
  for (const auto& path : src_paths) {
    VORN_TRY_ASSIGN(auto src, CheckLocalSource(path, "directory upload not supported: "));
    sources.push_back(std::move(src));
  }

  OssUploadResult result;
  std::vector<OssRegisterFile> rows;
  for (const auto& src : sources) {
    // Joined without a separator: key "a/b/" and name "x.bam" give "a/b/x.bam", so the slash has
    // to come with the token's key.
    const std::string key = token.key + src.name;
    // A failed put is noted in the result and gets no row, so the file is left out of the
    // registration.
    if (auto put = PutFileViaSDK(**store, token.bucket, key, src.path, src.size, hooks_.progress); !put) {
      ++result.failed_count;
      result.files.push_back({src.name, false, src.size, ""});
      continue;
    }
    const std::string oss_path = ObjectPath(token, key);
    rows.push_back({src.name, oss_path, src.size, RandomHex(16), zone});
    ++result.success_count;
    result.files.push_back({src.name, true, src.size, oss_path});
  }
  // No object was written, so there is nothing to register. The caller gets a normal return and
  // has to read the failures from the counts.
  if (rows.empty()) return result;
  // The objects are already in the store at this point, which is why the error says so. It
  // replaces the per-file result.
  if (auto reg = RegisterOssFiles(http_, {project, zone, dir.ID, target_dir}, rows, task_id, token); !reg) {
    jsonv::Object d;
    d.set("error", "objects uploaded to storage, but metadata registration failed: " + reg.error().Error());
    d.set("target", target_dir);
    return tl::unexpected(codes::New(codes::kUploadFailed, jsonv::Value(std::move(d))));
  }
  return result;
}

}  // namespace transfer
