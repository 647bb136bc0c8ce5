/*
 * Covers what the catalogue commands do around their requests: find the current project, read a
 * typed confirmation and print results as text. The project look-up hands its failure back to the
 * caller, while the list reader prints its own fallback and signals that with a null pointer. No
 * state is kept between calls.
 */
#include "cmd/wdl_helpers.h"

#include <istream>
#include <limits>
#include <ostream>

#include "codes/names.h"
#include "config/config.h"
#include "output/table.h"
#include "output/text_form.h"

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
  // A newline that ended the word is already consumed; skipping again would swallow the next line
  // of input.
  if (c != EOF && c != '\n') in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  return word;
}

// The result points into `payload` and is valid only while that value lives unchanged. Null means
// the output is already written.
const jsonv::Array* WdlListRecords(std::ostream& w, const jsonv::Value& payload) {
  if (!payload.is_object()) {
    w << output::DefaultText(payload) << "\n";
    return nullptr;
  }
  const jsonv::Value* records = payload.get("records");
  if (records == nullptr || !records->is_array() || records->as_array().empty()) {
    w << "暂无数据\n";
    return nullptr;
  }
  return &records->as_array();
}

void RenderWdlBatchResultTable(std::ostream& w, const std::string& id_header,
                               const std::vector<WdlBatchResultRow>& items) {
  std::vector<output::Row> rows;
  size_t succeeded = 0;
  for (const auto& it : items) {
    // Any status but exactly "success" counts as failed.
    const bool ok = it.Status == "success";
    succeeded += ok ? 1 : 0;
    rows.push_back({it.ID, ok ? "Success" : "Failed", it.Message});
  }
  output::ListTableConfig cfg;
  cfg.Headers = {id_header, "Status", "Message"};
  output::RenderListTable(w, cfg, rows);
  w << "\nTotal: " << succeeded << " succeeded, " << items.size() - succeeded << " failed\n";
}

}  // namespace cmd
