#pragma once
// What the container's shell and file commands share: the --path flag of a
// file inside the container, raw output in the table format, the parent folder made before a file is written, and the
// local side of uploads and downloads.
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "cmd/context.h"
#include "cmd/flag_def.h"
#include "terminal/execd.h"

namespace cmd {

// --path/-p, required: the absolute path of a file inside the container.
FlagDef ContainerPathDef();

// The text as it is, then a newline when it is not empty and does not end
// with one.
void PrintRaw(const Context& ctx, const std::string& text);

// Writes the container file `path`, after creating its folder (the "/"
// parent, cleaned) unless that is "." or "/". A failure to create the folder
// is ignored: the upload reports a real problem. Error: 83009.
tl::expected<void, codes::Error> WriteContainerFile(terminal::ExecdClient& execd, std::string_view path,
                                                    std::string_view content);

// The whole local file. Error: "read local file: <cause>".
tl::expected<std::string, std::string> ReadLocalFile(const std::string& path);

// Writes `data` to the local file `target` (path cleaned), creating its
// folder and missing parents (0755) and the file (0644), or overwriting it;
// a link or a special file at the target is refused (platform::WriteWholeFile).
// Errors: "create local directory: <cause>", "write local file: <cause>".
tl::expected<void, std::string> WriteLocalFile(const std::string& target, std::string_view data);

}  // namespace cmd
