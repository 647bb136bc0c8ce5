/*
 * Gives the image commands their project check, aligned help examples and a strict reading of
 * boolean input.
 */
#include "cmd/image/shared.h"

#include <algorithm>

#include "codes/names.h"
#include "config/config.h"

namespace cmd {

tl::expected<std::string, codes::Error> ImageProject(const Run& run) {
  // Reads the flag itself, not the merged input, so "public": true in --json still takes the
  // catalogue path.
  if (!run.command.GetBool("public")) return CatalogueProject(run.ctx);
  if (!run.ctx.client) return tl::unexpected(Fail(codes::kSystemError, "http client not available"));
  return run.ctx.config->CurrentProject;
}

std::string ImageJSONExampleLines(const std::string& file, const std::string& windows, const std::string& unix_shell) {
  // The longest command sets the column: lengths 50, 70 and 60 give width 72, hence 22, 2 and 12
  // blanks before the notes.
  const size_t width = std::max({file.size(), windows.size(), unix_shell.size()}) + 2;
  auto line = [width](const std::string& cmd, const char* note) {
    return "  " + cmd + std::string(width - cmd.size(), ' ') + note;
  };
  return line(file, "(cross-shell)") + "\n" + line(windows, "(cmd/PowerShell)") + "\n" + line(unix_shell, "(bash/zsh)");
}

bool ImageInputBool(const jsonv::Object& merged, std::string_view key) {
  const jsonv::Value* v = merged.find(key);
  return v != nullptr && v->is_bool() && v->as_bool();
}

}  // namespace cmd
