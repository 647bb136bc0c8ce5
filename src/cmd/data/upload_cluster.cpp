// The cluster modes of `vorn data upload`: cluster paths registered by path
// (other) and a batch-import table (batch_import), with the platform's row
// validation (src/transfer/upload_other.h, upload_rows.h).
#include <algorithm>

#include "cmd/data/upload.h"
#include "codes/names.h"
#include "codes/try.h"
#include "transfer/upload_other.h"

namespace cmd {
namespace {


// Gives the paths to register, from the rows when there are any, else from the comma-separated
// path. On success the list is never empty, and with rows it has one path per row in the same
// order, which RunUploadOther relies on.
tl::expected<std::vector<std::string>, codes::CliError> OtherPaths(const UploadInput& in) {
  std::vector<std::string> paths;
  if (!in.rows.empty()) {
    for (size_t i = 0; i < in.rows.size(); ++i) {
      const jsonv::Value* p = in.rows[i].find("file_path");
      // The first row without a usable path ends the whole call before anything is registered. The
      // position in the message counts from 0, so a fault in the second row reads rows[1], while
      // item_index in results counts from 1.
      if (p == nullptr || !p->is_string() || p->as_string().empty()) {
        return tl::unexpected(codes::New(codes::kUploadRowWithoutPath,
                                         codes::ErrorDetail("rows[" + std::to_string(i) + "] 缺少 file_path")));
      }
      paths.push_back(p->as_string());
    }
    return paths;
  }
  if (in.path.empty()) {
    return tl::unexpected(
        codes::New(codes::kUploadNoRows, codes::ErrorDetail("rows 不能为空；请使用 --path 或 JSON rows[] 传入文件路径")));
  }
  paths = SplitUploadPaths(in.path);
  // A path made only of commas and blanks, such as " , ", is not empty but splits into nothing.
  if (paths.empty()) return tl::unexpected(codes::New(codes::kUploadNoRows, codes::ErrorDetail("rows 不能为空")));
  return paths;
}

// The envelope item of a path: index, path, status, then the row's own keys.
jsonv::Object OtherItem(size_t index, const std::string& path, const jsonv::Object* row) {
  jsonv::Object item;
  item.set("item_index", static_cast<long long>(index + 1));
  item.set("file_path", path);
  item.set("status", "validated");
  if (row == nullptr) return item;
  for (const auto& [key, value] : row->members()) {
    // Null and empty values are dropped to keep the item short, and file_path is skipped because
    // it is already set above.
    if (key == "file_path" || value.is_null() || (value.is_string() && value.as_string().empty())) continue;
    item.set(key, value);
  }
  return item;
}

}  // namespace

RunResult RunUploadOther(const Run& run, const UploadInput& in) {
  VORN_TRY_ASSIGN(const auto paths, OtherPaths(in));
  VORN_TRY_ASSIGN(const auto refused,
                  transfer::RegisterClusterPaths(run.ctx.config.get(), *run.ctx.client, in.target, paths, in.rows));
  const auto total = static_cast<int64_t>(paths.size());
  if (!refused.empty()) {
    // Passed is what remains after the refusals: 5 paths with 2 refused give 3. The floor of 0
    // covers a list of refusals longer than the list of paths.
    return EmitUploadValidationFailed(run, "other", in.target, refused, total,
                                      std::max<int64_t>(0, total - static_cast<int64_t>(refused.size())));
  }
  jsonv::Array uploaded;
  for (size_t i = 0; i < paths.size(); ++i) {
    // Indexing rows with the path's index holds because OtherPaths adds exactly one path per row
    // or fails.
    jsonv::Object item = OtherItem(i, paths[i], in.rows.empty() ? nullptr : &in.rows[i]);
    // Set after the row's own keys so that the final status replaces both "validated" and a status
    // the row may have carried.
    item.set("status", "uploaded");
    uploaded.emplace_back(std::move(item));
  }
  return EmitSyncUploadSuccess(run, "other", in.target, std::move(uploaded), "集群文件上传成功");
}

RunResult RunUploadBatchImport(const Run& run, const UploadInput& in) {
  VORN_TRY_ASSIGN(const auto refused,
                  transfer::ImportClusterTable(run.ctx.config.get(), *run.ctx.client, in.path, in.target));
  const std::string name = transfer::TableFileName(in.path);
  if (!refused.empty()) {
    int64_t total = 0;
    // The table's row count is not known here, so the highest refused index stands in for it:
    // refusals at 3 and 7 give a total of 7 and 5 passed. If no refusal has an index above 0, the
    // total is the number of refusals and passed is 0.
    for (const auto& r : refused) total = std::max(total, r.item_index);
    if (total == 0) total = static_cast<int64_t>(refused.size());
    jsonv::Object extra;
    extra.set("file_name", name);
    return EmitUploadValidationFailed(run, "batch_import", in.target, refused, total,
                                      std::max<int64_t>(0, total - static_cast<int64_t>(refused.size())), extra);
  }
  jsonv::Object item;
  item.set("item_index", 1);
  item.set("file_name", name);
  item.set("status", "uploaded");
  // The table counts as one item, so total_count is 1 however many rows it holds.
  return EmitSyncUploadSuccess(run, "batch_import", in.target, jsonv::Array{jsonv::Value(std::move(item))},
                               "批量导入表格上传成功");
}

}  // namespace cmd
