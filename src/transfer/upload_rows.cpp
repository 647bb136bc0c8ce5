/*
 * Reduces the platform's validation answer to the rows it refused. The parser finds the row list
 * in whichever accepted shape the answer has, drops rows without a tip text and fills an item from
 * each remaining one. Missing values fall back to 0 or an empty string and raise no error, so an
 * empty result can also mean an answer of another shape.
 */
#include "transfer/upload_rows.h"

#include "codes/cli_error.h"
#include "codes/names.h"
#include "jsonv/members.h"

namespace transfer {
namespace {

// The pointer leads into the answer, which must outlive its use. Null means that no list was
// found.
const jsonv::Array* RowList(const jsonv::Value& answer) {
  if (answer.is_array()) return &answer.as_array();
  if (!answer.is_object()) return nullptr;
  for (const char* key : {"data", "records"}) {
    const jsonv::Value* v = answer.get(key);
    if (v && v->is_array()) return &v->as_array();
  }
  return nullptr;
}

// rowNum as a whole number; 0 when it is no number or none that fits.
int64_t RowNumber(const jsonv::Value* v) {
  return v ? jsonv::WholeNumber(*v, jsonv::Fraction::Drop).value_or(0) : 0;
}

// An empty or non-string value moves on to the next key: {"fastq1":"","fastq2":"/d/b.fq"} gives
// "/d/b.fq".
std::string RowPath(const jsonv::Value& row) {
  for (const char* key : {"fastq1", "fastq2", "file_path", "filePath"}) {
    const jsonv::Value* v = row.get(key);
    if (v && v->is_string() && !v->as_string().empty()) return v->as_string();
  }
  return "";
}

}  // namespace

jsonv::Value UploadFailedItem::ToJSON() const {
  jsonv::Object o = jsonv::Object::Record();
  o.set("item_index", jsonv::Value(static_cast<long long>(item_index)));
  o.set("file_path", file_path);
  o.set("business_code", business_code);
  o.set("message", message);
  o.set("hint", hint);
  return jsonv::Value(std::move(o));
}

std::vector<UploadFailedItem> ParseFastqValidationFailedItems(const jsonv::Value& answer) {
  std::vector<UploadFailedItem> out;
  const jsonv::Array* rows = RowList(answer);
  if (!rows) return out;
  const codes::Entry* refused = codes::FindByCliCode(codes::kUploadRowRefused);
  for (const auto& row : *rows) {
    if (!row.is_object()) continue;
    std::string joined;
    if (const jsonv::Value* tips = row.get("tipsMap"); tips && tips->is_object()) {
      for (const auto& member : tips->as_object().members()) {
        if (!member.second.is_string() || member.second.as_string().empty()) continue;
        if (!joined.empty()) joined += "; ";
        joined += member.second.as_string();
      }
    }
    if (joined.empty()) continue;
    const int64_t row_num = RowNumber(row.get("rowNum"));
    UploadFailedItem item;
    // A rowNum of 7.9 gives index 7. Without a usable number, or with 0, the index is one more
    // than the items collected so far: after two refused rows it is 3, even if this is the
    // answer's tenth row. The message then gets no row prefix, as that index is no table row.
    item.item_index = row_num != 0 ? row_num : static_cast<int64_t>(out.size()) + 1;
    item.file_path = RowPath(row);
    item.business_code = codes::kUploadRowRefused;
    item.message = row_num != 0 ? "【Row " + std::to_string(row_num) + "】" + joined : joined;
    item.hint = refused ? refused->hint_zh : "";
    out.push_back(std::move(item));
  }
  return out;
}

}  // namespace transfer
