/*
 * Helpers shared by the terminal commands, covering flag definition, raw printing, the container
 * write and local file access. The container write reports errors with a code, while the local
 * helpers return plain text that the calling command wraps in a code of its own. Both writing
 * helpers create the parent folder before the file.
 */
#include "cmd/terminal/files.h"

#include <cstdint>
#include <ostream>

#include "cmd/command.h"
#include "codes/names.h"
#include "platform/error_text.h"
#include "platform/local_files.h"
#include "platform/paths.h"
#include "text/text_util.h"

namespace cmd {

FlagDef ContainerPathDef() {
  return {.name = "path",
          .shorthand = "p",
          .help = "[required] Absolute path inside the container",
          .required = true,
          .description = "Absolute path in the container"};
}

void PrintRaw(const Context& ctx, const std::string& text) {
  ctx.out() << text;
  if (!text.empty() && text.back() != '\n') ctx.out() << '\n';
}

tl::expected<void, codes::Error> WriteContainerFile(terminal::ExecdClient& execd, std::string_view path,
                                                    std::string_view content) {
  const std::string parent = text::SlashPathDir(path);
  // For "/work/a/b.txt" the folder is "/work/a"; "b.txt" gives "." and "/b.txt" gives "/", where
  // there is nothing to make.
  if (parent != "." && parent != "/") (void)execd.MkdirParents(parent);
  if (auto sent = execd.UploadFile(path, content); !sent) {
    return tl::unexpected(Fail(codes::kTerminalWriteFailed, sent.error()));
  }
  return {};
}

tl::expected<std::string, std::string> ReadLocalFile(const std::string& path) {
  // A file is sent whole from memory, as large as it is; only the reading
  // of a FIFO or a device is refused.
  auto data = platform::ReadRegularFile(path, SIZE_MAX / 2);
  if (!data) return tl::unexpected("read local file: " + data.error().Text(path, platform::SysErrorText));
  return std::move(*data);
}

tl::expected<void, std::string> WriteLocalFile(const std::string& target, std::string_view data) {
  // The folder is derived from the cleaned path, so the directory made and the file written belong
  // together.
  const std::string path = platform::CleanPath(target);
  const std::string dir = platform::ParentFolder(path);
  // A bare file name has no parent folder, and the step is skipped.
  if (!dir.empty()) {
    if (auto made = platform::MakeDirectories(dir, 0755); !made) {
      return tl::unexpected("create local directory: " + made.error());
    }
  }
  if (auto written = platform::WriteWholeFile(path, data, 0644); !written) {
    return tl::unexpected("write local file: " + written.error());
  }
  return {};
}

}  // namespace cmd
