/*
 * Builds the envelope's error object from a CLI error and turns that object and the metadata into
 * JSON values. BuildErrorInfo merges two sources: the error's row supplies the defaults, and the
 * optional details object overrides them where it holds a usable value. ErrorInfo::ToJSON later
 * decides from the merged fields which members appear. ToInt is the number reader that the merge
 * relies on for floating codes.
 */
#include "output/envelope.h"

#include <charconv>
#include <cmath>

#include "jsonv/members.h"

namespace output {

jsonv::Value Metadata::ToJSON() const {
  auto m = jsonv::Object::Record();
  if (page != 0) m.set("page", page);
  if (page_size != 0) m.set("page_size", page_size);
  if (total != 0) m.set("total", total);
  // Written even when 0, so a default Metadata still gives an object with duration_ms in it.
  m.set("duration_ms", duration_ms);
  return m;
}

jsonv::Value ErrorInfo::ToJSON() const {
  auto d = jsonv::Object::Record();
  d.set("business_code", detail.business_code);
  d.set("message", detail.message);
  if (detail.api_code != 0) d.set("api_code", detail.api_code);
  if (!detail.api_msg.empty()) d.set("api_msg", detail.api_msg);
  auto e = jsonv::Object::Record();
  e.set("type", type);
  e.set("detail", std::move(d));
  if (!hint.empty()) e.set("hint", hint);
  e.set("retryable", retryable);
  if (retry_after) e.set("retry_after", *retry_after);
  return e;
}

ErrorInfo BuildErrorInfo(const codes::CliError& err, std::string_view lang) {
  std::string_view language = lang == "zh" ? "zh" : "en";
  // Details that are not an object count as none; the lookups below then find nothing and the
  // row's values stand.
  const jsonv::Value* details = err.data.is_object() ? &err.data : nullptr;
  // Returns a pointer into err.data rather than a copy, null when the key is absent or its value
  // is not a text.
  auto text_at = [&](std::string_view key) -> const std::string* {
    const jsonv::Value* v = details ? details->get(key) : nullptr;
    return v != nullptr && v->is_string() ? &v->as_string() : nullptr;
  };

  ErrorInfo info;
  info.type = err.entry.type;
  info.detail.business_code = err.entry.cli_code;
  const std::string* detail_msg = text_at(language == "zh" ? "detail_message_zh" : "detail_message_en");
  info.detail.message = detail_msg != nullptr && !detail_msg->empty() ? *detail_msg : err.Msg(language);

  // The row's code goes in first, so a details code that is missing, 0 or not a number leaves it
  // in place.
  info.detail.api_code = err.entry.api_code;
  if (const jsonv::Value* code = details ? details->get("api_code") : nullptr) {
    if (code->is_int() && code->as_int() != 0) {
      info.detail.api_code = code->as_int();
    } else if (code->is_double() && code->as_double() != 0) {
      // A floating 1001.9 becomes 1001; one that ToInt cannot fit in 64 bits keeps the row's code.
      if (auto n = ToInt(*code)) info.detail.api_code = *n;
    }
  }
  if (const std::string* api_msg = text_at("api_msg")) info.detail.api_msg = *api_msg;
  info.hint = err.Hint(language);
  info.retryable = err.entry.retryable;
  return info;
}

std::optional<ErrorInfo> BuildErrorInfo(const codes::CliError* err, std::string_view lang) {
  if (err == nullptr) return std::nullopt;
  return BuildErrorInfo(*err, lang);
}

std::optional<int64_t> ToInt(const jsonv::Value& v) {
  if (v.is_number()) return jsonv::WholeNumber(v, jsonv::Fraction::Drop);
  if (v.is_string()) {
    std::string_view s = v.as_string();
    // from_chars takes a leading minus but no plus, so the plus is removed by hand. Without the
    // second check "+-5" would then read as -5.
    if (s.starts_with('+')) {
      s.remove_prefix(1);
      if (s.starts_with('-')) return std::nullopt;
    }
    if (s.empty()) return std::nullopt;
    int64_t n = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), n, 10);
    // Parsing stops at the first non-digit, so "12a" ends before the text does and gives nothing,
    // as does a number beyond 64 bits.
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return n;
  }
  return std::nullopt;
}

}  // namespace output
