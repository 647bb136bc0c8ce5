/*
 * Checks the target directory and the sources of a server-side copy or move through data lookups,
 * and builds the request rows or body from the records that pass. Each collector takes the paths
 * in order, first finding a readable record and then applying the operation's own refusals. A path
 * lands either in validated, together with its row or record, or in failed with its code. One
 * failure does not end the pass, so a caller has to look at failed before sending what was built.
 */
#include "transfer/copy_move.h"

#include "client/client.h"
#include "codes/names.h"
#include "codes/try.h"
#include "data/lookup.h"
#include "data/path.h"
#include "data/permission.h"

namespace transfer {
namespace {

bool IsFolder(const data::MetaQueryRecord& rec) { return rec.DataType.value == data::kDataTypeDirectory; }

// Falls back to MetadataParentID when ParentID is empty. The result refers into rec, so rec has to
// outlive it.
const std::string& ParentOf(const data::MetaQueryRecord& rec) {
  return rec.ParentID.empty() ? rec.MetadataParentID : rec.ParentID;
}

// The record of a source that exists and may be read, or the failed code.
tl::expected<data::MetaQueryRecord, int> ReadableSource(config::Config* cfg, client::Client& http,
                                                        const std::string& path, int missing_code, int deny_code) {
  auto rec = data::LookupObjectByPathInProject(cfg, http, CutTrailingSlash(path), missing_code, "", "");
  if (!rec) return tl::unexpected(rec.error().CliCode());
  // The permission test needs the record, so a source that cannot be found fails with the lookup's
  // code before deny_code can come up.
  if (auto ok = data::CheckReadPermission(*rec, deny_code); !ok) return tl::unexpected(ok.error().CliCode());
  return std::move(*rec);
}

}  // namespace

std::string CutTrailingSlash(std::string_view path) {
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  return std::string(path);
}

bool TargetUnderFiles(std::string_view target) { return target.starts_with(data::kRootPath); }

tl::expected<data::MetaQueryRecord, codes::CliError> CheckTargetDirectory(config::Config* cfg, client::Client& http,
                                                                          const std::string& target, int missing_code,
                                                                          int deny_code, const std::string& project,
                                                                          const std::string& zone) {
  VORN_TRY_ASSIGN(auto rec,
                  data::LookupObjectByPathInProject(cfg, http, CutTrailingSlash(target), missing_code, project, zone));
  // A file at the target path gets the same code as a missing object; the detail text tells the
  // two apart. This runs before the write check, so a file does not yield deny_code.
  if (!IsFolder(rec)) return tl::unexpected(codes::New(missing_code, codes::ErrorDetail("not a directory: " + target)));
  VORN_TRY(data::CheckWritePermission(rec, deny_code));
  return rec;
}

bool IsSystemFolder(const data::MetaQueryRecord& rec) { return IsFolder(rec) && rec.SystemType == "1"; }

tl::expected<jsonv::Value, codes::CliError> CopyRecordToItem(const data::MetaQueryRecord& rec,
                                                             const jsonv::Object& batch_fields) {
  if (IsSystemFolder(rec)) return tl::unexpected(codes::New(codes::kCopySystemFolder));
  // Each row starts as its own copy of the batch fields, so what is set below for one source
  // cannot show up in the row of another.
  jsonv::Object row = batch_fields;
  row.set_record(false);
  const bool folder = IsFolder(rec);
  // Both id keys are set in every row, with an empty text for the one that does not apply: a
  // folder with ID "7" gives sourceMetadataId "7" and sourceFileId "", a file the reverse.
  row.set("sourceMetadataId", folder ? rec.ID : std::string());
  row.set("sourceFileId", folder ? std::string() : rec.ID);
  row.set("name", folder ? rec.MenuName : rec.Name);
  std::string_view menu_path = rec.MenuPath;
  // One leading slash is cut, so "/a/b" is sent as "a/b".
  if (menu_path.starts_with('/')) menu_path.remove_prefix(1);
  row.set("virtualPath", std::string(menu_path));
  row.set("parentId", ParentOf(rec));
  return jsonv::Value(std::move(row));
}

CopySources CollectCopySources(config::Config* cfg, client::Client& http, const std::vector<std::string>& paths,
                               const jsonv::Object& batch_fields) {
  CopySources out;
  for (const auto& path : paths) {
    auto rec = ReadableSource(cfg, http, path, codes::kCopySourceMissing, codes::kCopySourceUnreadable);
    if (!rec) {
      out.failed.push_back({path, rec.error()});
      continue;
    }
    auto row = CopyRecordToItem(*rec, batch_fields);
    if (!row) {
      out.failed.push_back({path, row.error().CliCode()});
      continue;
    }
    // Rows and validated grow together, so rows[i] was built from validated[i]. A path given twice
    // yields two rows.
    out.rows.push_back(std::move(*row));
    out.validated.push_back(path);
  }
  return out;
}

bool MovesIntoItself(std::string_view source, std::string_view target) {
  const std::string src = CutTrailingSlash(source);
  const std::string dst = CutTrailingSlash(target);
  // The added slash makes the prefix end at a path component: "/Files/a/" begins "/Files/a/b" but
  // not "/Files/ab". Equal paths need their own test because dst has already lost its trailing
  // slash.
  return src == dst || dst.starts_with(src + "/");
}

MoveSources CollectMoveSources(config::Config* cfg, client::Client& http, const std::vector<std::string>& paths,
                               const std::string& target_path) {
  MoveSources out;
  for (const auto& path : paths) {
    auto rec = ReadableSource(cfg, http, path, codes::kMoveSourceMissing, codes::kMoveSourceUnreadable);
    // Zero stands for a source that passed. Once a code is set the later test leaves it alone, so
    // the first refusal is the one reported.
    int code = rec ? 0 : rec.error();
    if (rec && IsSystemFolder(*rec)) code = codes::kMoveRefused;
    // Only a folder can contain the target, so files skip this test.
    if (rec && code == 0 && IsFolder(*rec) && MovesIntoItself(path, target_path)) code = codes::kMoveIntoItself;
    if (code != 0) {
      out.failed.push_back({path, code});
      continue;
    }
    out.recs.push_back(std::move(*rec));
    out.validated.push_back(path);
  }
  return out;
}

jsonv::Value MoveRequest(const std::string& project, const data::MetaQueryRecord& target_dir,
                         const std::string& target_path, const std::vector<data::MetaQueryRecord>& recs) {
  jsonv::Array attributes;
  for (const auto& rec : recs) {
    jsonv::Object a;
    a.set("id", rec.ID);
    a.set("fileName", IsFolder(rec) ? rec.MenuName : rec.Name);
    a.set("dataType", jsonv::Value(static_cast<long long>(rec.DataType.value)));
    a.set("menuPath", rec.MenuPath);
    // The key is left out, not sent empty, when the record has no system type.
    if (!rec.SystemType.empty()) a.set("systemType", rec.SystemType);
    attributes.emplace_back(std::move(a));
  }
  jsonv::Object req;
  req.set("projectId", project);
  // The first record's parent stands for the whole request. SubmitMove builds the body before
  // failures are looked at, so recs is empty when every source failed, and front() would then be
  // undefined.
  req.set("parentId", recs.empty() ? std::string() : ParentOf(recs.front()));
  req.set("targetFolderId", target_dir.ID);
  req.set("targetFolderPath", target_path);
  req.set("attributes", jsonv::Value(std::move(attributes)));
  return jsonv::Value(std::move(req));
}

}  // namespace transfer
