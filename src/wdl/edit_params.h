#pragma once
// What `workflow edit` changes: the workflow and version it edits, a new
// name or version, and the metadata fields the user gave, checked before any
// request is made.
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "jsonv/value.h"

namespace wdl {

struct EditParams {
  std::string identifier;       // a workflow ID or exact name, trimmed
  bool by_id = false;           // the identifier is 24 hexadecimal digits
  std::string current_version;  // never blank; kept as given
  std::string new_name;         // may be empty
  std::string new_version;      // may be empty
  jsonv::Object fields = jsonv::Object::Map();  // the edited fields, any JSON value
};

// The editable keys, in the order they are read.
inline constexpr std::string_view kWdlEditFields[] = {
    "avatar_source", "omics",          "workflow_tag", "is_public_wdl", "official_workflow", "official_tag",
    "is_subscribe",  "charge_example", "description",  "instructions",  "input_module",      "example_report"};

// The identifier trimmed; 30604 when it is blank (checked before --json is read).
tl::expected<std::string, codes::CliError> WdlEditIdentifier(std::string_view identifier);

// The edit of `identifier` from the merged parameters (flags over --json),
// checked in this order: identifier blank 30604; current version missing,
// not text or blank 30604; new version below the current one 30607; bad new
// name 30605; is_public_wdl, is_subscribe, official_workflow not yes or no
// 30606; input_module not JSON 30602. `omics` leaves as one text.
tl::expected<EditParams, codes::CliError> WdlEditParamsFromMerged(std::string_view identifier,
                                                                 const jsonv::Object& merged);

// A field's value as text: a text as it is, any other value in its default
// text form.
std::string WdlEditPlainText(const jsonv::Value& v);

// `omics` as one text: a text as it is; a list's elements as text, trimmed,
// empty ones dropped, joined with ","; anything else as text, trimmed.
std::string JoinWdlEditCommaField(const jsonv::Value& v);

// 3 to 128 bytes, a letter and then letters, digits, "_" or "-"; else 30605.
tl::expected<void, codes::CliError> ValidateWorkflowName(const std::string& name);
// "", or "yes"/"no" in any case; else 30606.
tl::expected<void, codes::CliError> ValidateYesNo(const std::string& field, const std::string& value);
// Blank text or any well-formed JSON text; else 30602.
tl::expected<void, codes::CliError> ValidateWdlEditJSONField(const std::string& field, const std::string& value);

}  // namespace wdl
