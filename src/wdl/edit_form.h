#pragma once
// The form of a workflow edit: the whole version sent back with the user's
// edits laid over its detail, as multipart/form-data with the WDL source
// twice (encoded in `source_content`, raw in the file part "source").
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "jsonv/value.h"
#include "wdl/edit_params.h"

namespace wdl {

// The detail keys the form repeats, in order.
inline constexpr std::string_view kWdlEditPreserveFields[] = {
    "name",          "description",   "instructions",   "source_content", "dependencies",  "input_desc",
    "input_module",  "is_draft",      "is_subscribe",   "subscribe_content", "billing_type", "charge_example",
    "avatar_source", "omics",         "example_report", "workflow_tag",   "is_public_wdl", "official_workflow",
    "official_tag",  "pre_tag",       "tag",            "inside",         "pathmate",      "is_official",
    "is_sys",        "hasDiscount",   "single_use_fee", "discountList",   "singPrice",     "discountPrice"};

// `is_official` as the service's Python booleans: true/"true" (any case)
// "True", false/"false" "False"; other texts as they are; any other value
// "False".
std::string FormatWdlEditPythonBool(const jsonv::Value& v);

// The source as a query component (a blank as "%20"), then standard Base64.
std::string EncodeWdlSourceContent(std::string_view source);

// The text of one field part: a text as it is; any other value its compact
// JSON (keys sorted, "<", ">", "&" as \u003c, \u003e, \u0026; null "null").
tl::expected<std::string, std::string> WdlEditFieldText(const std::string& key, const jsonv::Value& v);

// Subscription defaults: an empty `subscribe_content` becomes
// {"has_discount":"yes"}, a missing `hasDiscount` "yes".
void EnsureWdlEditSubscribeFields(jsonv::Object& form);
// `omics` joined to one text, `is_official` as a Python boolean.
void NormalizeWdlEditForm(jsonv::Object& form);

struct EditBody {
  std::string body;
  std::string content_type;
};

// The whole form: the detail's preserved keys, the edits, new_name, version,
// new_version and project, the defaults, and the source. `boundary` empty:
// a fresh random one.
tl::expected<EditBody, std::string> BuildWdlEditMultipart(const jsonv::Object& detail, const std::string& project,
                                                          const EditParams& p, const std::string& boundary = "");

}  // namespace wdl
