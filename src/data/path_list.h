#pragma once
// The lists of remote paths the data commands take from their merged input.
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "jsonv/value.h"

namespace data {

// The path texts under "path" (a text or a list of texts), split at commas;
// never empty (one empty text stands for the current directory).
std::vector<std::string> PathsFromMerged(const jsonv::Object& merged);

// Each element holding a comma replaced by its non-empty comma-separated
// parts (not trimmed); never empty.
std::vector<std::string> ExpandCommaPaths(const std::vector<std::string>& paths);

// The absolute source paths of copy/move: from row[].file_path when `row` is
// a list, else from the comma-separated path text (the flag, else the merged
// text). A JSON list under `path` fails with path_array_code.
tl::expected<std::vector<std::string>, codes::CliError> ResolveCopyMovePaths(const std::string& path_flag,
                                                                             const jsonv::Object& merged,
                                                                             const std::string& cwd,
                                                                             const std::string& batch_hint,
                                                                             int path_array_code);

// The comma-separated path text resolved against cwd; no usable part fails
// with code 2 ("--path 参数无效" and the hint).
tl::expected<std::vector<std::string>, codes::CliError> ResolveRowFilePaths(const std::string& path_flag,
                                                                            const std::string& cwd,
                                                                            const std::string& batch_hint);

}  // namespace data
