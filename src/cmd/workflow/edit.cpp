// vorn workflow edit: changes the metadata of one workflow version, or saves
// it under a new name and higher version (src/wdl/edit).
#include <ostream>

#include "cmd/commands.h"
#include "cmd/input.h"
#include "cmd/workflow/helpers.h"
#include "cmd/workflow/specs.h"
#include "codes/names.h"
#include "config/config.h"
#include "output/width.h"
#include "params/accessors.h"
#include "text/text_util.h"
#include "wdl/edit.h"

namespace cmd {
namespace {

constexpr const char* kTextFlags[] = {"current-version", "new-name",     "new-version",       "avatar-source",
                                      "workflow-tag",    "is-public-wdl", "official-workflow", "official-tag",
                                      "is-subscribe",    "charge-example", "description",      "instructions",
                                      "input-module",    "example-report"};

// Flags over --json; the edit's own 30602 for input that cannot be read.
tl::expected<jsonv::Object, codes::CliError> MergedEditInput(const cli::Command& c) {
  params::FlagValues values = jsonv::Object::Map();
  for (const char* flag : kTextFlags) PutFlag(values, c, flag);
  if (const cli::Flag* f = c.LookupFlag("omics"); f != nullptr && f->type == cli::FlagType::StringArray) {
    std::vector<std::string> given;
    for (const auto& v : f->array_value) {
      if (!v.empty()) given.push_back(v);
    }
    if (!given.empty()) values.set("omics", params::TextList(text::SplitCommaValues(given)));
  }
  auto merged = MergeInput(c, values, codes::kWdlEditBadConfig);
  if (!merged) {
    codes::CliError e = std::move(merged.error());
    e.data.as_object().set("detail_message_zh", "流程配置格式不合法，请检查 JSON 格式");
    e.data.as_object().set("detail_message_en", "Workflow configuration is invalid; check the JSON format");
    return tl::unexpected(std::move(e));
  }
  return merged;
}

output::EmitResult RenderEditResult(std::ostream& w, const jsonv::Value& payload) {
  const jsonv::Object empty;
  const jsonv::Object& o = payload.is_object() ? payload.as_object() : empty;
  for (const char* key : {"id", "name", "version", "status"}) {
    w << key << "\t" << text::SanitizeText(params::StrFromMap(o, key), text::Keep::Line) << "\n";
  }
  w << "message\t" << wdl::kWdlEditDone << "\n";
  return {};
}

RunResult Edit(const Run& run) {
  if (auto project = WdlCatalogueProject(run); !project) return tl::unexpected(std::move(project.error()));
  auto identifier = wdl::WdlEditIdentifier(run.args.empty() ? "" : run.args.front());
  if (!identifier) return tl::unexpected(std::move(identifier.error()));
  auto merged = MergedEditInput(run.command);
  if (!merged) return tl::unexpected(std::move(merged.error()));
  auto params = wdl::WdlEditParamsFromMerged(*identifier, *merged);
  if (!params) return tl::unexpected(std::move(params.error()));

  auto result = wdl::RunWdlEdit(*run.ctx.client, *run.ctx.config, *params);
  if (!result) return tl::unexpected(std::move(result.error()));
  return Emit(run, jsonv::Value(std::move(*result)),
              {output::WithExitCode(0), output::WithMessage(wdl::kWdlEditDone), output::WithTable(RenderEditResult)});
}

}  // namespace

CommandDef WorkflowEdit() {
  CommandDef d = WorkflowEditDeclaration();
  d.run = Edit;
  return d;
}

}  // namespace cmd
