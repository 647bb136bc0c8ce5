/*
 * Builds the body of a workflow edit in two stages. BuildWdlEditMultipart first lays values over
 * each other in one object: the detail's fields, then the user's edits, then the computed fields,
 * each layer replacing equal keys of the one before. It then writes one part per key and, last,
 * the raw source as a file part. The first value or write that fails ends the build, and no
 * partial body is returned.
 */
#include "wdl/edit_form.h"

#include <optional>

#include "client/client.h"
#include "client/multipart.h"
#include "codes/try.h"
#include "config/token_crypto.h"
#include "jsonv/json.h"
#include "output/emit.h"
#include "params/accessors.h"
#include "text/text_util.h"

namespace wdl {
namespace {

// Missing, null and "" count as empty; an empty object or a text of blanks does not.
bool IsEmptyText(const jsonv::Value* v) { return v == nullptr || v->is_null() || (v->is_string() && v->as_string().empty()); }

}  // namespace

std::string FormatWdlEditPythonBool(const jsonv::Value& v) {
  if (v.is_bool()) return v.as_bool() ? "True" : "False";
  if (!v.is_string()) return "False";
  const std::string lower = text::LowerASCII(v.as_string());
  if (lower == "true") return "True";
  if (lower == "false") return "False";
  return v.as_string();
}

std::string EncodeWdlSourceContent(std::string_view source) {
  const std::string escaped = client::QueryEscape(source);
  std::string spaced;
  spaced.reserve(escaped.size());
  // A query escape writes a blank as "+" and a real plus sign as "%2B", so any "+" found here
  // stands for a blank. For example, "a b+c" becomes "a%20b%2Bc" before the Base64 step.
  for (char c : escaped) {
    if (c == '+') {
      spaced += "%20";
    } else {
      spaced += c;
    }
  }
  return config::Base64Encode(spaced);
}

tl::expected<std::string, std::string> WdlEditFieldText(const std::string& key, const jsonv::Value& v) {
  if (v.is_string()) return v.as_string();
  if (auto bad = output::UnsupportedJSONValue(v)) return tl::unexpected("marshal form field " + key + ": " + *bad);
  return jsonv::Write(v);
}

void EnsureWdlEditSubscribeFields(jsonv::Object& form) {
  if (IsEmptyText(form.find("subscribe_content"))) {
    jsonv::Object content = jsonv::Object::Map();
    content.set("has_discount", "yes");
    form.set("subscribe_content", jsonv::Value(std::move(content)));
  }
  // Here only a missing key gets the default: a null or empty value is left alone, unlike
  // `subscribe_content` above.
  if (!form.contains("hasDiscount")) form.set("hasDiscount", "yes");
}

// Each key is rewritten only if the form has it, so no field is added here.
void NormalizeWdlEditForm(jsonv::Object& form) {
  if (const jsonv::Value* omics = form.find("omics")) form.set("omics", JoinWdlEditCommaField(*omics));
  if (const jsonv::Value* official = form.find("is_official")) {
    form.set("is_official", FormatWdlEditPythonBool(*official));
  }
}

tl::expected<EditBody, std::string> BuildWdlEditMultipart(const jsonv::Object& detail, const std::string& project,
                                                          const EditParams& p, const std::string& boundary) {
  jsonv::Object form = jsonv::Object::Map();
  for (std::string_view key : kWdlEditPreserveFields) {
    const jsonv::Value* v = detail.find(key);
    // Nulls in the detail are dropped, as WdlEditFieldText would otherwise send them as the text
    // "null".
    if (v != nullptr && !v->is_null()) form.set(std::string(key), *v);
  }
  for (const auto& m : p.fields.members()) form.set(m.first, m.second);
  form.set("new_name", p.new_name);
  form.set("version", p.current_version);
  // Without a new version, the current one is sent in both fields.
  form.set("new_version", p.new_version.empty() ? p.current_version : p.new_version);
  form.set("project", project);
  // The edits are asked, not the merged form, so an `is_subscribe` of "yes" that merely comes from
  // the detail does not bring in the defaults.
  if (const jsonv::Value* sub = p.fields.find("is_subscribe");
      sub != nullptr && text::LowerASCII(WdlEditPlainText(*sub)) == "yes") {
    EnsureWdlEditSubscribeFields(form);
  }
  NormalizeWdlEditForm(form);
  // The form still holds the source as the detail gave it; the encoded text replaces it here, and
  // the raw text follows as a file part below. An empty source skips both steps.
  const std::string source = params::StrFromMap(detail, "source_content");
  if (!source.empty()) form.set("source_content", EncodeWdlSourceContent(source));

  EditBody out;
  client::MultipartWriter w = boundary.empty() ? client::MultipartWriter(client::StringSink(out.body))
                                               : client::MultipartWriter(client::StringSink(out.body), boundary);
  for (const auto* m : form.ordered()) {
    VORN_TRY_ASSIGN(auto text, WdlEditFieldText(m->first, m->second));
    VORN_TRY(w.WriteField(m->first, text));
  }
  if (!source.empty()) {
    VORN_TRY(w.CreateFormFile("source", "blob"));
    VORN_TRY(w.WriteContent(source));
  }
  // Writes the closing boundary, without which the multipart body would be incomplete.
  VORN_TRY(w.Close());
  out.content_type = w.ContentType();
  return out;
}

}  // namespace wdl
