/*
 * Checks a batch of paths before a download and describes the refused ones as items with a code, a
 * message and a hint. CheckWebBatch handles the web case: it refuses by file name first, sends the
 * rest through ResolveDownloadMetas, then judges folder and size from the records. Each path given
 * ends up either in files or as one entry in items, and a bad path does not stop the others from
 * being checked. ValidationFailedPayload turns a list of items into the JSON result.
 */
#include "transfer/download_check.h"

#include <array>

#include "codes/names.h"
#include "data/query.h"
#include "text/text_util.h"

namespace transfer {
namespace {

constexpr const char* kOtherMethodsHint = "请改用镭速、ossutil、tosutil、aws、obsutil 或挂盘下载";

struct ItemText {
  int code;
  const char* message;
  const char* hint;
};

// An item code needs a row here, or its item goes out without message and hint.
constexpr std::array<ItemText, 6> kItemTexts = {{
    {codes::kDownloadItemNotFound, "源文件或目录不存在", "请检查 --path 路径是否正确，确认对象未被删除"},
    {codes::kDownloadItemWebFolder, "网页下载不支持文件夹", kOtherMethodsHint},
    {codes::kDownloadItemWebFastqBam, "网页下载不支持 FastQ 或 bam 文件", kOtherMethodsHint},
    {codes::kDownloadItemWebTooLarge, "网页下载仅支持 200MB 以下文件", kOtherMethodsHint},
    {codes::kDownloadItemToolSystemFolder, "工具下载不支持系统文件夹", "请改用非系统目录或联系管理员确认可下载范围"},
    {codes::kDownloadItemRaysyncFastqBam, "镭速下载不支持 FastQ 或 bam 文件", "请选择合法格式的文件"},
}};

}  // namespace

jsonv::Value DownloadItem::ToJSON() const {
  jsonv::Object o = jsonv::Object::Record();
  o.set("path", path);
  o.set("code", jsonv::Value(code));
  o.set("message", message);
  o.set("hint", hint);
  return jsonv::Value(std::move(o));
}

// Starts with empty texts and fills them from the matching table row, so a code without a row is
// still reported by its number.
DownloadItem ValidationItem(std::string path, int code) {
  DownloadItem item{std::move(path), code, "", ""};
  for (const auto& t : kItemTexts) {
    if (t.code == code) {
      item.message = t.message;
      item.hint = t.hint;
    }
  }
  return item;
}

std::vector<std::string> SplitDownloadPaths(std::string_view text) {
  // Empty text means no paths at all and does not reach the comma split.
  if (text.empty()) return {};
  return text::SplitCommaValues({std::string(text)});
}

// Compares the end of the lower-cased name, so "S1.FASTQ.GZ" matches while "s1.bam.bai" does not.
// The compressed forms are listed in full because ".gz" alone, as in "a.txt.gz", is no reason to
// refuse.
bool IsFastqOrBamFile(std::string_view name) {
  const std::string lower = text::LowerASCII(name);
  for (std::string_view suffix : {".fastq", ".fastq.gz", ".fq", ".fq.gz", ".bam"}) {
    if (lower.ends_with(suffix)) return true;
  }
  return false;
}

DownloadMetas ResolveDownloadMetas(config::Config* cfg, client::Client& http, const std::vector<std::string>& paths) {
  DownloadMetas out;
  out.records.reserve(paths.size());
  const data::PathResolver resolver(cfg, http);
  for (const auto& path : paths) {
    auto rec = resolver.QueryByPathInProject(path, "", "");
    if (rec) {
      out.records.emplace_back(std::move(*rec));
    } else {
      // A failed lookup still takes a slot, so records[i] belongs to paths[i], which CheckWebBatch
      // relies on. Whatever error the lookup gave, the item carries the not-found code.
      out.records.emplace_back(std::nullopt);
      out.items.push_back(ValidationItem(path, codes::kDownloadItemNotFound));
    }
  }
  return out;
}

jsonv::Value ValidationFailedPayload(std::string_view method, const std::string& raw_target, size_t total,
                                     const std::vector<DownloadItem>& items) {
  jsonv::Array list;
  list.reserve(items.size());
  for (const auto& item : items) list.push_back(item.ToJSON());
  const auto count = [](size_t n) { return jsonv::Value(static_cast<long long>(n)); };
  jsonv::Object o = jsonv::Object::Map();
  o.set("status", "validation_failed");
  o.set("type", std::string(method));
  o.set("target", raw_target);
  o.set("total_count", count(total));
  // Expects at most one item per path: a total of 5 with 2 items gives 3. The subtraction is
  // signed, so more items than paths would show as a negative number and not wrap to a huge one.
  o.set("passed_count", jsonv::Value(static_cast<long long>(total) - static_cast<long long>(items.size())));
  o.set("failed_count", count(items.size()));
  o.set("failed_items", jsonv::Value(std::move(list)));
  return jsonv::Value(std::move(o));
}

WebBatch CheckWebBatch(config::Config* cfg, client::Client& http, const std::vector<std::string>& paths) {
  WebBatch out;
  std::vector<std::string> pending;
  for (const auto& path : paths) {
    // Judged by the last path element alone, so a refused name costs no lookup.
    if (IsFastqOrBamFile(data::LastPathElement(path))) {
      out.items.push_back(ValidationItem(path, codes::kDownloadItemWebFastqBam));
    } else {
      pending.push_back(path);
    }
  }
  DownloadMetas metas = ResolveDownloadMetas(cfg, http, pending);
  // Items come out grouped by check, not in the order of the paths: refused names, then failed
  // lookups, then folders and large files.
  out.items.insert(out.items.end(), metas.items.begin(), metas.items.end());
  for (size_t i = 0; i < pending.size(); ++i) {
    const auto& rec = metas.records[i];
    // An empty slot already has its not-found item from ResolveDownloadMetas; adding another would
    // count the path twice.
    if (!rec) continue;
    // One item per path: a folder is refused as a folder whatever size it reports.
    if (rec->DataType.value == 1) {
      out.items.push_back(ValidationItem(pending[i], codes::kDownloadItemWebFolder));
    } else if (rec->FileSize.value >= kWebMaxFileBytes) {
      // The limit itself is refused: a file of exactly kWebMaxFileBytes fails, and one byte less
      // passes.
      out.items.push_back(ValidationItem(pending[i], codes::kDownloadItemWebTooLarge));
    } else {
      out.files.push_back({pending[i], rec->ID, rec->Name, rec->FileSize.value});
    }
  }
  return out;
}

}  // namespace transfer
