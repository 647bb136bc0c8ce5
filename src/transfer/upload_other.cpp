/*
 * Shapes the two cluster-upload requests without sending them: a JSON item for a file already on
 * the storage, and a multipart form for a table to import. An item's path is first rewritten to
 * the storage's view; the form takes its bytes from the local table file. Nothing is kept between
 * calls, so order and sending are left to the callers.
 */
#include "transfer/upload_other.h"

#include "client/multipart.h"
#include "codes/try.h"
#include "config/config.h"
#include "tables/fixed_values.h"
#include "text/text_util.h"

namespace transfer {
namespace {

// `from` replaced by `to` at its first occurrence that ends a path element.
std::string ReplaceFirstElement(std::string path, std::string_view from, const std::string& to) {
  // A hit inside a longer name is passed over and the search resumes one character on. In
  // "/data/workspace/data/work/a" the hit for "/data/work" at 0 is followed by "s"; the one at 15
  // is followed by "/" and is replaced.
  for (size_t at = path.find(from); at != std::string::npos; at = path.find(from, at + 1)) {
    const size_t end = at + from.size();
    if (end == path.size() || path[end] == '/') return path.replace(at, from.size(), to);
  }
  return path;
}

}  // namespace

std::string ToStoragePath(std::string_view path, const config::Config* cfg) {
  std::string out(path);
  if (cfg == nullptr) return out;
  if (!cfg->DataWorkPath.empty()) out = ReplaceFirstElement(std::move(out), "/data/work", cfg->DataWorkPath);
  if (!cfg->SharePersonalPath.empty()) {
    out = ReplaceFirstElement(std::move(out), "/data/share-personal", cfg->SharePersonalPath);
  }
  return out;
}

jsonv::Value BuildUploadOtherAPIItem(const config::Config* cfg, const OtherTarget& target, const std::string& file_path,
                                     const jsonv::Object* row) {
  jsonv::Object item;
  item.set("projectId", target.project_id);
  item.set("virtualPath", target.virtual_path);
  item.set("zone", target.zone);
  item.set("filePath", ToStoragePath(file_path, cfg));
  item.set("menuId", target.menu_id);
  item.set("level", "project");
  if (row != nullptr) {
    for (const auto& [key, field] : tables::UploadOtherRowAPIFieldMap()) {
      const jsonv::Value* v = row->find(key);
      // Only null and the empty string are left out; 0 and false are values and are sent.
      if (v == nullptr || v->is_null() || (v->is_string() && v->as_string().empty())) continue;
      item.set(field, *v);
    }
  }
  return jsonv::Value(std::move(item));
}

std::string TableFileName(std::string_view path) {
  const size_t cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

bool IsImportTableName(std::string_view path) {
  const std::string name = TableFileName(path);
  // The dot is sought in the file name alone, so a dot in a folder name, as in "/runs.csv/table",
  // does not count as an extension.
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string ext = text::LowerASCII(name.substr(dot));
  return ext == ".csv" || ext == ".xlsx" || ext == ".xls";
}

tl::expected<MemoryForm, std::string> BuildBatchImportMultipart(const std::string& table_path,
                                                                const std::string& project_id,
                                                                const std::string& target, const std::string& zone) {
  MemoryForm form;
  client::MultipartWriter w(client::StringSink(form.body));
  // The content type names the boundary this writer puts between the parts, so it must travel with
  // this very body.
  form.content_type = w.ContentType();
  // Each step runs only if the one before it succeeded, so r ends up holding the first failure,
  // and no half-built form is returned.
  auto r = w.WriteFile("uploadFile", TableFileName(table_path), table_path);
  if (r) r = w.WriteField("projectId", project_id);
  if (r) r = w.WriteField("virtualPath", target);
  if (r) r = w.WriteField("zone", zone);
  if (r) r = w.Close();
  VORN_TRY(r);
  return form;
}

}  // namespace transfer
