#pragma once
// One log text of a workflow task's shard, and the files a shard left in the
// folder of its logs.
#include <cstdint>
#include <string>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "jsonv/value.h"

namespace client {
class Client;
}

namespace wdl {

// POST queryJobStepOutput (taskId, path, logtype, page 1, limit 2000; domain
// headers, idempotent): the text, unwrapped by ExtractLogContent.
tl::expected<std::string, codes::CliError> FetchJobStepLogContent(client::Client& c, const std::string& task_id,
                                                                  const std::string& path,
                                                                  const std::string& log_type);

// A log answer's data as text: an object's non-empty member `data` takes its
// place; a JSON text is its string, null is ""; any other value its JSON text.
std::string ExtractLogContent(const jsonv::Value& data);

struct IntermediateFile {
  std::string file_name;
  int64_t file_size = 0;
  bool is_directory = false;
};

// POST getFiles (taskId, path): the entries in the answer's order, and the
// answer's data as it came (null when empty). 81301 "unmarshal intermediate:
// ..." when an entry does not decode (a size that is no JSON integer too).
struct IntermediateList {
  std::vector<IntermediateFile> files;
  jsonv::Value raw;
};
tl::expected<IntermediateList, codes::CliError> FetchIntermediateFiles(client::Client& c, const std::string& task_id,
                                                                       const std::string& path);
tl::expected<std::vector<IntermediateFile>, std::string> DecodeIntermediateFiles(const jsonv::Value& data);

// The bookkeeping files every shard folder holds, which listings leave out.
bool IsBookkeepingFile(const std::string& name);

}  // namespace wdl
