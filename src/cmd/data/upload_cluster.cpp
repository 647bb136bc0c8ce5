// The cluster modes of `vorn data upload`: cluster paths registered by path
// (other) and a batch-import table (batch_import), with the platform's row
// validation (src/transfer/upload_other.h, upload_rows.h).
#include "client/client.h"
#include "cmd/data/upload.h"
#include "codes/names.h"
#include "config/config.h"
#include "data/helpers.h"
#include "data/lookup.h"
#include "data/path.h"
#include "transfer/upload_other.h"

namespace cmd {
namespace {

// The CLI error of a failed step: `code` with the cause's English text.
codes::CliError Wrapped(int code, const codes::CliError& cause) {
  return codes::New(code, codes::ErrorDetail(cause.Error()));
}

// The refused rows of an answer; no data (or none the client could read) refuses nothing.
std::vector<transfer::UploadFailedItem> RefusedRows(const client::Response& resp) {
  return transfer::ParseFastqValidationFailedItems(resp.Data ? *resp.Data : jsonv::Value());
}

tl::expected<std::vector<std::string>, codes::CliError> OtherPaths(const UploadInput& in) {
  std::vector<std::string> paths;
  if (!in.rows.empty()) {
    for (size_t i = 0; i < in.rows.size(); ++i) {
      const jsonv::Value* p = in.rows[i].find("file_path");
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
    if (key == "file_path" || value.is_null() || (value.is_string() && value.as_string().empty())) continue;
    item.set(key, value);
  }
  return item;
}

}  // namespace

RunResult RunUploadOther(const Run& run, const UploadInput& in) {
  const config::Config* cfg = run.ctx.config.get();
  auto paths = OtherPaths(in);
  if (!paths) return tl::unexpected(std::move(paths.error()));
  const bool from_rows = !in.rows.empty();

  std::vector<jsonv::Object> items;
  std::vector<transfer::UploadFailedItem> folders;
  const codes::Entry* folder_row = codes::FindByCliCode(codes::kUploadFolderRefused);
  for (size_t i = 0; i < paths->size(); ++i) {
    const std::string& path = (*paths)[i];
    if (path.ends_with('/')) {
      folders.push_back({static_cast<int64_t>(i + 1), path, codes::kUploadFolderRefused,
                         folder_row ? folder_row->msg_zh : "", folder_row ? folder_row->hint_zh : ""});
      continue;
    }
    items.push_back(OtherItem(i, path, from_rows ? &in.rows[i] : nullptr));
  }
  const auto total = static_cast<int64_t>(paths->size());
  if (!folders.empty()) {
    return EmitUploadValidationFailed(run, "other", in.target, folders, total,
                                      total - static_cast<int64_t>(folders.size()));
  }

  auto [zone, project] = data::ZoneProjectFromCfg(cfg);
  std::string lookup = in.target;
  if (lookup.ends_with('/')) lookup.pop_back();
  auto dir = data::LookupObjectByPathInProject(run.ctx.config.get(), *run.ctx.client, lookup,
                                               codes::kQueryPathNotFound, project, zone);
  auto target_error = [&](std::string error) {
    jsonv::Object d;
    d.set("error", std::move(error));
    d.set("target", in.target);
    return tl::unexpected(codes::Error(codes::New(codes::kQueryPathNotFound, jsonv::Value(std::move(d)))));
  };
  if (!dir) return target_error(dir.error().Error());
  if (dir->DataType.value != data::kDataTypeDirectory) return target_error("目标不是目录");

  const transfer::OtherTarget where{project, zone, in.target, dir->ID};
  jsonv::Array body;
  for (size_t i = 0; i < paths->size(); ++i) {
    body.push_back(transfer::BuildUploadOtherAPIItem(cfg, where, (*paths)[i], from_rows ? &in.rows[i] : nullptr));
  }
  auto resp = run.ctx.client->Do(client::WithModule({}, "data"), "POST", transfer::kUploadOtherPath,
                                 {client::WithBody(jsonv::Value(std::move(body))), client::WithDomain()});
  if (!resp) return tl::unexpected(Wrapped(codes::kUploadFailed, resp.error()));

  auto refused = RefusedRows(*resp);
  if (!refused.empty()) {
    return EmitUploadValidationFailed(run, "other", in.target, refused, total,
                                      std::max<int64_t>(0, total - static_cast<int64_t>(refused.size())));
  }
  jsonv::Array uploaded;
  for (auto& item : items) {
    item.set("status", "uploaded");
    uploaded.emplace_back(std::move(item));
  }
  return EmitSyncUploadSuccess(run, "other", in.target, std::move(uploaded), "集群文件上传成功");
}

RunResult RunUploadBatchImport(const Run& run, const UploadInput& in) {
  if (in.path.empty()) return tl::unexpected(Fail(codes::kUploadNoTable, "batch_import 模式缺少 path"));
  if (in.path.find(',') != std::string::npos) {
    return tl::unexpected(Fail(codes::kUploadNoTable, "batch_import 模式一次只能上传一个表格文件"));
  }
  if (!transfer::IsImportTableName(in.path)) {
    jsonv::Object d;
    d.set("error", "表格文件后缀不支持，仅支持 csv、xlsx、xls");
    d.set("file", in.path);
    return tl::unexpected(codes::New(codes::kUploadBadTableExtension, jsonv::Value(std::move(d))));
  }
  auto [zone, project] = data::ZoneProjectFromCfg(run.ctx.config.get());
  auto form = transfer::BuildBatchImportMultipart(in.path, project, in.target, zone);
  if (!form) return tl::unexpected(Fail(codes::kUploadFailed, form.error()));

  // The platform reads the whole table before it answers: no time limit.
  auto resp = run.ctx.client->Do(client::WithModule({}, "data"), "POST", transfer::kBatchImportPath,
                                 {client::WithRawBody(form->content_type, std::move(form->body)), client::WithDomain(),
                                  client::WithTimeout(std::chrono::milliseconds(0))});
  if (!resp) return tl::unexpected(Wrapped(codes::kUploadFailed, resp.error()));

  const std::string name = transfer::TableFileName(in.path);
  auto refused = RefusedRows(*resp);
  if (!refused.empty()) {
    int64_t total = 0;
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
  return EmitSyncUploadSuccess(run, "batch_import", in.target, jsonv::Array{jsonv::Value(std::move(item))},
                               "批量导入表格上传成功");
}

}  // namespace cmd
