#pragma once
// A shell task's machine and project: the -l text turned into the model text
// of the platform's offline resource catalogue, the catalogue's resource id of
// that model, and the project's display name.
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "codes/cli_error.h"

namespace client {
class Client;
}

namespace task {

inline constexpr const char* kResourceCfgPath = "/mirabook/api/workspace/get/resource/cfg";
inline constexpr const char* kProjectDetailPath = "/api/project/vornProject/getDetailByCode";

// The failure of a -l text without a CPU count or a memory size.
inline constexpr const char* kResourceFlagIncomplete = "-l 参数缺少 num_proc 或 vf";

struct MachineSize {
  std::string model;          // "8c 32g", or "L4*1 8c 32g" with a GPU
  std::string resource_type;  // "6" CPU machine, "7" GPU machine
};

// Reads "vf=32g,num_proc=8[,gpu=L4]": pieces split at commas and trimmed,
// each split at its first "=" (key and value not trimmed again), a later key
// replacing an earlier one, other keys ignored. One trailing lower-case "g"
// of vf is dropped (the model text adds its own). Values are not checked:
// a model the catalogue lacks is caught by GetResourceID.
tl::expected<MachineSize, std::string> ParseResourceFlag(std::string_view spec);

// The catalogue id of the configuration whose model_value equals `model`
// exactly (the first such one). GET with search_type 2, the resource type and
// task_type offline, the domain headers, idempotent. Client errors come back
// unchanged; an undecodable catalogue fails with 81201 "unmarshal resource
// cfg: ..."; no match with 81201 "匹配不到计算资源 <raw>\n可选择以下机型：\n"
// and every model value on a line of its own.
tl::expected<std::string, codes::CliError> GetResourceID(client::Client& http, const std::string& resource_type,
                                                         const std::string& model, const std::string& raw_flag);

// The project's `name` ("" for an answer without data). Client errors come
// back unchanged; undecodable data fails with 81201 "unmarshal project: ...".
tl::expected<std::string, codes::CliError> FetchProjectName(client::Client& http, const std::string& code);

}  // namespace task
