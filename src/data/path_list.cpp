/*
 * Turns path arguments, given as text or as JSON, into lists of remote paths. PathsFromMerged
 * returns the parts unresolved, while ResolveCopyMovePaths and ResolveRowFilePaths resolve each
 * against cwd or fail with a CLI error. Path texts are split at commas through SplitInto; a row's
 * file_path is not, so it can name a path that holds a comma.
 */
#include "data/path_list.h"

#include "codes/names.h"
#include "data/path.h"

namespace data {
namespace {

codes::CliError Err(int code, std::initializer_list<std::pair<const char*, std::string>> kv) {
  jsonv::Object m;
  for (const auto& [k, v] : kv) m.set(k, v);
  return codes::New(code, jsonv::Value(std::move(m)));
}

// Appends to out without clearing it, so that several texts can gather in one list; "a,,b," adds
// "a" and "b".
void SplitInto(const std::string& s, std::vector<std::string>& out) {
  size_t pos = 0;
  while (true) {
    size_t i = s.find(',', pos);
    std::string part = s.substr(pos, i == std::string::npos ? std::string::npos : i - pos);
    if (!part.empty()) out.push_back(std::move(part));
    if (i == std::string::npos) return;
    pos = i + 1;
  }
}

}  // namespace

std::vector<std::string> ExpandCommaPaths(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) {
    if (p.find(',') == std::string::npos) {
      out.push_back(p);
    } else {
      SplitInto(p, out);
    }
  }
  // Reached for an empty list or for texts of commas alone, such as ",".
  if (out.empty()) out.emplace_back();
  return out;
}

std::vector<std::string> PathsFromMerged(const jsonv::Object& merged) {
  const jsonv::Value* v = merged.find("path");
  if (v && v->is_array()) {
    std::vector<std::string> texts;
    for (const auto& e : v->as_array()) {
      if (e.is_string() && !e.as_string().empty()) texts.push_back(e.as_string());
    }
    // A list without a single non-empty text falls through to the default below, like a missing
    // path.
    if (!texts.empty()) return ExpandCommaPaths(texts);
  } else if (v && v->is_string() && !v->as_string().empty()) {
    return ExpandCommaPaths({v->as_string()});
  }
  return {std::string()};
}

tl::expected<std::vector<std::string>, codes::CliError> ResolveRowFilePaths(const std::string& path_flag,
                                                                            const std::string& cwd,
                                                                            const std::string& batch_hint) {
  auto invalid = [&] { return tl::unexpected(Err(codes::kInvalidInput, {{"error", "--path 参数无效"}, {"hint", batch_hint}})); };
  if (path_flag.empty()) return invalid();
  std::vector<std::string> parts;
  SplitInto(path_flag, parts);
  // A text such as ",," passes the empty check above but yields no part.
  if (parts.empty()) return invalid();
  std::vector<std::string> out;
  out.reserve(parts.size());
  for (const auto& p : parts) out.push_back(CdLike(cwd, p));
  return out;
}

tl::expected<std::vector<std::string>, codes::CliError> ResolveCopyMovePaths(const std::string& path_flag,
                                                                             const jsonv::Object& merged,
                                                                             const std::string& cwd,
                                                                             const std::string& batch_hint,
                                                                             int path_array_code) {
  // A row list takes precedence over the flag and over path. A row of another kind is ignored.
  if (const jsonv::Value* row = merged.find("row"); row && row->is_array()) {
    const jsonv::Array& rows = row->as_array();
    // An empty list is an error of its own and does not fall back to the path text.
    if (rows.empty()) return tl::unexpected(Err(codes::kUploadNoRows, {{"error", "row 不能为空"}}));
    std::vector<std::string> out;
    // The first bad row fails the whole call, and its index in the error counts from 0.
    for (size_t i = 0; i < rows.size(); ++i) {
      if (!rows[i].is_object()) {
        return tl::unexpected(Err(codes::kInvalidInput, {{"error", "row[" + std::to_string(i) + "] 格式无效"},
                                      {"hint", "请在 row[] 的每一行中填写 file_path"}}));
      }
      const jsonv::Value* fp = rows[i].get("file_path");
      if (!fp || !fp->is_string() || fp->as_string().empty()) {
        return tl::unexpected(Err(codes::kUploadRowWithoutPath, {{"row", std::to_string(i)}}));
      }
      out.push_back(CdLike(cwd, fp->as_string()));
    }
    return out;
  }
  // Checked before the flag is looked at, so a path list fails even when the flag has a text.
  if (const jsonv::Value* p = merged.find("path"); p && p->is_array()) {
    return tl::unexpected(Err(path_array_code, {{"error", "不支持 path 数组入参，请改用 row[].file_path"}}));
  }
  std::string text = path_flag;
  if (text.empty()) {
    if (const jsonv::Value* p = merged.find("path"); p && p->is_string()) text = p->as_string();
  }
  return ResolveRowFilePaths(text, cwd, batch_hint);
}

}  // namespace data
