/*
 * Turns a command's merged input into the EditParams that the edit runs on, and refuses bad values
 * without needing a client. WdlEditParamsFromMerged runs the checks in a fixed order and returns
 * the first error, so a caller gets either one error or a complete set. The name and versions get
 * members of their own, while the other edits are gathered in `fields`, which the form later lays
 * over the workflow's detail. The two text helpers, WdlEditPlainText and JoinWdlEditCommaField,
 * also serve the code that builds the form.
 */
#include "wdl/edit_params.h"

#include "codes/names.h"
#include "codes/try.h"
#include "jsonv/json.h"
#include "jsonv/members.h"
#include "output/text_form.h"
#include "text/quote.h"
#include "text/text_util.h"
#include "wdl/errors.h"
#include "wdl/identifiers.h"
#include "wdl/versions.h"

namespace wdl {
namespace {

constexpr std::string_view kYesNoFields[] = {"is_public_wdl", "is_subscribe", "official_workflow"};

// The member under `key` when it is a non-empty text; "" otherwise.
std::string MergedString(const jsonv::Object& m, std::string_view key) { return jsonv::TextOf(m, key); }

// ASCII letters only, whatever the locale: no byte of a multi-byte UTF-8 character passes.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsNameChar(char c) { return IsLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-'; }

}  // namespace

std::string WdlEditPlainText(const jsonv::Value& v) {
  return v.is_string() ? v.as_string() : output::DefaultText(v);
}

// A text is returned untouched, blanks included, while list items are trimmed and empty ones
// dropped: [" a ", "", "b"] gives "a,b". Since the result is a text, a second call changes
// nothing, and so the parameters and the form can both apply it.
std::string JoinWdlEditCommaField(const jsonv::Value& v) {
  if (v.is_string()) return v.as_string();
  if (!v.is_array()) return std::string(text::TrimSpace(WdlEditPlainText(v)));
  std::string out;
  for (const auto& item : v.as_array()) {
    const std::string piece(text::TrimSpace(WdlEditPlainText(item)));
    if (piece.empty()) continue;
    if (!out.empty()) out += ',';
    out += piece;
  }
  return out;
}

tl::expected<void, codes::CliError> ValidateWorkflowName(const std::string& name) {
  // The length is counted in bytes: a name of two Chinese characters has 6 in UTF-8, passes here
  // and is refused by the character check below.
  if (name.size() < 3 || name.size() > 128) {
    const std::string n = std::to_string(name.size());
    return tl::unexpected(
        WdlError(codes::kWdlEditBadName, {{"detail_message_zh", "流程名称长度不合法（" + n + "），需 3~128 个字符"},
                                          {"detail_message_en", "Invalid workflow name length (" + n +
                                                                    "); must be 3-128 chars"}}));
  }
  // The length check has already refused an empty name, so there is a first character to read.
  bool ok = IsLetter(name.front());
  for (char c : name) ok = ok && IsNameChar(c);
  if (ok) return {};
  return tl::unexpected(WdlError(
      codes::kWdlEditBadName,
      {{"detail_message_zh", "流程名称仅允许字母、数字、'-'、'_'，且必须以字母开头"},
       {"detail_message_en", "Workflow name may only contain letters, digits, '-', '_' and must start with a letter"}}));
}

tl::expected<void, codes::CliError> ValidateYesNo(const std::string& field, const std::string& value) {
  const std::string lower = text::LowerASCII(value);
  // An empty value passes as not given. The case is ignored for the test only, so "YES" is
  // accepted and stays as typed.
  if (value.empty() || lower == "yes" || lower == "no") return {};
  const std::string quoted = text::Quote(value);
  return tl::unexpected(WdlError(
      codes::kWdlEditBadValue,
      {{"detail_message_zh", "参数 " + field + " 取值不合法（" + quoted + "），仅支持 yes 或 no"},
       {"detail_message_en", "Invalid value for " + field + " (" + quoted + "); only yes or no is allowed"}}));
}

tl::expected<void, codes::CliError> ValidateWdlEditJSONField(const std::string& field, const std::string& value) {
  // Blank text passes without being parsed, and any kind of JSON value will do, not just an
  // object.
  if (text::TrimSpace(value).empty() || jsonv::Parse(value).has_value()) return {};
  return tl::unexpected(WdlError(codes::kWdlEditBadConfig,
                                 {{"detail_message_zh", "参数 " + field + " 必须是合法 JSON（例如 {}）"},
                                  {"detail_message_en", "Parameter " + field + " must be valid JSON (e.g. {})"}}));
}

tl::expected<std::string, codes::CliError> WdlEditIdentifier(std::string_view identifier) {
  std::string id(text::TrimSpace(identifier));
  if (!id.empty()) return id;
  return tl::unexpected(WdlError(codes::kWdlBadInput, {{"detail_message_zh", "请输入流程 ID 或名称"},
                                                            {"detail_message_en", "Provide the workflow ID or name"}}));
}

tl::expected<EditParams, codes::CliError> WdlEditParamsFromMerged(std::string_view identifier,
                                                                 const jsonv::Object& merged) {
  EditParams p;
  VORN_TRY_ASSIGN(p.identifier, WdlEditIdentifier(identifier));
  p.current_version = MergedString(merged, "current_version");
  // Trimming serves the test alone; the version is kept as it was given.
  if (text::TrimSpace(p.current_version).empty()) {
    return tl::unexpected(WdlError(codes::kWdlBadInput, {{"detail_message_zh", "缺少 --current-version 参数"},
                                                              {"detail_message_en", "Missing --current-version"}}));
  }
  p.new_name = MergedString(merged, "new_name");
  p.new_version = MergedString(merged, "new_version");
  // A `new_version` that is absent, empty or not a text skips the check, and the form then repeats
  // the current version.
  if (!p.new_version.empty()) {
    VORN_TRY(ValidateNewVersion(p.current_version, p.new_version));
  }
  if (!p.new_name.empty()) {
    VORN_TRY(ValidateWorkflowName(p.new_name));
  }
  // Only the keys of kWdlEditFields are taken over; other members of the input are left behind.
  // Being present is enough, so an empty text or a null counts as an edit and replaces the
  // detail's value in the form.
  for (std::string_view key : kWdlEditFields) {
    if (const jsonv::Value* v = merged.find(key)) p.fields.set(std::string(key), *v);
  }
  for (std::string_view key : kYesNoFields) {
    const jsonv::Value* v = p.fields.find(key);
    // The yes-or-no rule is for texts; a value of another kind, such as a boolean, is passed on as
    // it is.
    if (v == nullptr || !v->is_string()) continue;
    VORN_TRY(ValidateYesNo(std::string(key), v->as_string()));
  }
  if (const jsonv::Value* v = p.fields.find("input_module"); v != nullptr && v->is_string()) {
    VORN_TRY(ValidateWdlEditJSONField("input_module", v->as_string()));
  }
  // Joined here already, so that `fields` holds `omics` as a single text from now on.
  if (const jsonv::Value* v = p.fields.find("omics")) p.fields.set("omics", JoinWdlEditCommaField(*v));
  // Decided on the trimmed identifier; RunWdlEdit hands the answer to the row look-up together
  // with it.
  p.by_id = LooksLikeWorkflowID(p.identifier);
  return p;
}

}  // namespace wdl
