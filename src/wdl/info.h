#pragma once
// One workflow's detail as workflow info, plan and check_parameter show it,
// built from a project workflow's detail or a public-library workflow's.
#include <optional>
#include <string>

#include "jsonv/value.h"
#include "wdl/params.h"
#include "wdl/pricing.h"
#include "wdl/visibility.h"

namespace client {
class Client;
}

namespace wdl {

struct InfoPayload {
  std::string name;
  std::string official_tag;  // "VORN" for an official workflow
  jsonv::Value version;      // text or number as it came; null when absent
  std::string created_at;
  std::string updated_at;
  std::string creator;
  jsonv::Value tags;         // a project's tag text, or a public list of tag names (null for none)
  std::string description;
  std::string origin;
  WdlParams inputs;
  WdlParams outputs;
  WdlPricing pricing;
  std::optional<std::string> related_links;
  std::string source_content;

  // The payload's JSON object; `updated_at`, `related_links` and
  // `source_content` are left out when empty or absent.
  jsonv::Value ToJSON() const;
};

// From a project workflow's detail. Asks for the origin project's name, the
// price and the visibility tests; a failed request leaves its part empty.
InfoPayload BuildWdlPrivatePayload(client::Client& c, const Viewer& viewer, const jsonv::Object& detail);

// From a public workflow's `item`, `raw` and official-tag number text.
InfoPayload BuildWdlPublicPayload(client::Client& c, const Viewer& viewer, const jsonv::Object& item,
                                  const jsonv::Object& raw, const std::string& is_sto);

}  // namespace wdl
