#pragma once
// One image's details: the pick among the look-up's records, the detail
// request of a private or public image, and the payload built from it.
#include <string>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "image/text.h"
#include "jsonv/value.h"

namespace client {
class Client;
}  // namespace client

namespace image {

inline constexpr const char* kPrivateDetailPath = "/mirabook/api/vorn/image/info/";
inline constexpr const char* kPublicDetailPath = "/api/publib/vornImg/detail";

// The details shown; every field is text but the tools.
struct InfoPayload {
  std::string Name;
  std::string URL;
  std::string BuildType;
  std::string Tags;
  std::string ProgEnv;
  std::string Size;
  std::string Language;
  std::string Creator;
  std::string CreateTime;
  std::string UpdateTime;  // left out of JSON when empty
  std::string Version;
  std::string Origin;  // left out of JSON when empty
  std::string Description;
  ToolsMap Tools;
  std::string BuildScript;  // left out of JSON when empty

  // The record name, url, build_type, tags, prog_env, size, language,
  // creator, create_time, update_time, version, origin, description, tools
  // (an object, {} without tools), build_script.
  jsonv::Value ToJSON() const;
};

// The record to show among the look-up's records: public, the first whose
// `name` equals the name under case folding (the first record without a
// name); private, the first whose `image_name` does (the first record without
// a name or with a URL). nullptr when none is.
const jsonv::Object* GetImageDetailData(const jsonv::Array& records, const std::string& name, const std::string& url,
                                        bool is_public);

// 20302 (public) or 20202 (private) with "找不到匹配的…镜像 (name=…, url=…)",
// the name and the URL.
codes::CliError ImageNotFound(const std::string& name, const std::string& url, bool is_public);

InfoPayload BuildPrivateImagePayload(const jsonv::Object& detail);
InfoPayload BuildPublicImagePayload(const jsonv::Object& detail);

// The details of the picked record: its `oid` (public) or `image_id`
// (private) asked for by one GET (domain headers, idempotent). Errors: a
// missing id or an empty detail 20302/20202, a failed request or an answer
// that does not decode 20301/20101.
tl::expected<InfoPayload, codes::Error> FetchImageDetail(client::Client& c, const jsonv::Object& record,
                                                         const std::string& name, bool is_public);

}  // namespace image
