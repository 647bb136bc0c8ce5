#include "cmd/wdl_helpers.h"

#include <istream>
#include <limits>

#include "codes/names.h"
#include "config/config.h"

namespace cmd {

tl::expected<std::string, codes::Error> WdlCatalogueProject(const Run& run) {
  if (!run.ctx.client) return tl::unexpected(Fail(codes::kSystemError, "http client not available"));
  const std::string& project = run.ctx.config->CurrentProject;
  if (project.empty()) return tl::unexpected(codes::Error(codes::New(codes::kNoProjectSelected)));
  return project;
}

std::string ReadWdlConfirmWord(std::istream& in) {
  auto blank = [](int c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
  std::string word;
  int c = in.get();
  while (c != EOF && blank(c)) c = in.get();
  while (c != EOF && !blank(c) && c != '\r' && c != '\n') {
    word.push_back(static_cast<char>(c));
    c = in.get();
  }
  if (c != EOF && c != '\n') in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  return word;
}

}  // namespace cmd
