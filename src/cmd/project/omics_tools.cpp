// vorn project omics_tools: the preset omics technologies with their official tools.
#include "cmd/commands.h"
#include "codes/names.h"
#include "cmd/payload.h"
#include "cmd/project/catalog.h"
#include "codes/try.h"
#include "output/text_form.h"
#include "project/catalog.h"

namespace cmd {
namespace {

// Tool descriptions on one table line: LF, then CR, each become a blank.
std::string OneLine(std::string s) {
  // The swap is made in place, one character at a time, so the length stays the same and a CR LF
  // pair leaves two blanks: "a\r\nb" becomes "a  b".
  for (char& ch : s) {
    if (ch == '\n') ch = ' ';
  }
  for (char& ch : s) {
    if (ch == '\r') ch = ' ';
  }
  return s;
}

// One technology spans as many rows as it has tools, with code and count only on the first. Code
// "x" with tool_count 2 and tools p and q gives {"x", "2", "p", ...} and then {"", "", "q", ...}.
output::EmitResult RenderToolsTable(std::ostream& w, const jsonv::Value& payload) {
  output::ListTableConfig cfg;
  cfg.Headers = {"Code", "Tool Count", "Tool Name", "Tool Description"};
  cfg.SeparateRows = true;
  return RenderCatalogTable(w, payload, false, "（无组学数据）", cfg, [](const jsonv::Value& item, auto& rows) {
    const jsonv::Value* tools = item.get("tools");
    const jsonv::Value* count = item.get("tool_count");
    const std::string code = TextOf(item, "code");
    // The count is printed as the payload has it, not worked out from the length of `tools`; "0"
    // stands in only when the key is absent.
    const std::string count_text = count != nullptr ? output::DefaultText(*count) : "0";
    // A technology without a usable tool list still gets one row, so that its code stays visible
    // in the table.
    if (tools == nullptr || !tools->is_array() || tools->as_array().empty()) {
      rows.push_back({code, count_text, "", ""});
      return;
    }
    bool first = true;
    for (const auto& tool : tools->as_array()) {
      rows.push_back({first ? code : "", first ? count_text : "", TextOf(tool, "name"),
                      OneLine(TextOf(tool, "description"))});
      first = false;
    }
  });
}

schema::Spec Spec() {
  return CatalogSpec("project omics_tools", "List available omics technologies and associated tools",
                     {{"code", "string"}, {"tool_count", "integer"}, {"tools", "array"}});
}

RunResult OmicsTools(const Run& run) {
  VORN_TRY(RequireAuth(run.ctx, codes::kProjectNotLoggedIn));
  client::Client& platform = *run.ctx.client;
  VORN_TRY_ASSIGN(auto entries, project::FetchListingDict(platform, project::kOmicsDictParent, project::kOmicsDictTags));
  // The tool look-up takes the dictionary entries as input and so has to follow the fetch above.
  // If it fails, the command fails too, rather than listing technologies without tools.
  VORN_TRY_ASSIGN(auto tools, project::FetchResearchDirectionTools(platform, entries));
  auto rows = project::BuildProjectOmicsItems(entries, tools);
  // The count is that of technologies, not of tools or table lines.
  return EmitCatalog(run, project::ProjectOmicsItemsValue(rows, false), project::ProjectOmicsItemsValue(rows, true),
                     rows.size(), RenderToolsTable);
}

}  // namespace

CommandDef ProjectOmicsTools() {
  return {.use = "omics_tools",
          .short_help = "List available omics technologies and tools",
          .long_help = "List all preset omics technologies supported by the platform, including\n"
                       "associated official bioinformatics tools. Use code values with\n"
                       "vorn project create --omics.\n\n"
                       "Examples:\n  vorn project omics_tools\n  vorn project omics_tools --output json",
          .args = cli::ArbitraryArgs(),
          .schema = Spec,
          .run = OmicsTools};
}

}  // namespace cmd
