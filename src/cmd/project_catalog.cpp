// vorn project tags, omics and omics_tools: the platform dictionary's preset
// project tags and omics technologies (with their official tools).
#include "client/client.h"
#include "cmd/project_cmds.h"
#include "output/emit.h"
#include "output/table.h"
#include "output/text_form.h"
#include "project/catalog.h"
#include "schema/schema.h"

namespace cmd {

namespace {

std::string TextMember(const jsonv::Value& m, std::string_view key) {
  const jsonv::Value* v = m.get(key);
  // A missing key and a value that is not a string both read as empty text, so a number such as 5
  // leaves a blank cell.
  return v != nullptr && v->is_string() ? v->as_string() : std::string();
}

// Tool descriptions on one table line: LF, then CR, each become a blank.
std::string OneLine(std::string s) {
  // Characters are replaced one for one, so "a\r\nb" becomes "a  b" with two blanks.
  for (char& ch : s) {
    if (ch == '\n') ch = ' ';
  }
  for (char& ch : s) {
    if (ch == '\r') ch = ' ';
  }
  return s;
}

// The frame the three tables share: a payload that is not a list is written
// in its default text form, an empty list as `empty_text` (and null too where
// the list is sent as null when empty).
template <class RowsOf>
output::EmitResult RenderCatalogTable(std::ostream& w, const jsonv::Value& payload, bool null_is_empty,
                                      const char* empty_text, output::ListTableConfig cfg, RowsOf rows_of) {
  // With null_is_empty set, null and [] both count as empty. Without it, null is not empty, fails
  // the array test below and is written in its default text form.
  const bool empty = (null_is_empty && payload.is_null()) || (payload.is_array() && payload.as_array().empty());
  if (!empty && !payload.is_array()) {
    w << output::DefaultText(payload) << "\n";
    return {};
  }
  if (empty) {
    w << empty_text << "\n";
    return {};
  }
  // From here on the payload is an array with at least one item, so as_array can be read.
  std::vector<output::Row> rows;
  // The callback appends to `rows` itself instead of returning a row, which lets one item yield
  // several.
  for (const auto& item : payload.as_array()) rows_of(item, rows);
  output::RenderListTable(w, cfg, rows);
  return {};
}

output::EmitResult RenderProjectTagsTable(std::ostream& w, const jsonv::Value& payload) {
  output::ListTableConfig cfg;
  cfg.Headers = {"Primary Tag", "Secondary Tag"};
  // `true` because an empty tag list may arrive as null; it then prints the empty text like []
  // does.
  return RenderCatalogTable(w, payload, true, "（无标签数据）", cfg, [](const jsonv::Value& item, auto& rows) {
    rows.push_back({TextMember(item, "primary_tag"), TextMember(item, "secondary_tag")});
  });
}

output::EmitResult RenderProjectOmicsDictTable(std::ostream& w, const jsonv::Value& payload) {
  output::ListTableConfig cfg;
  cfg.Headers = {"Code", "Name", "omics"};
  cfg.SeparateRows = true;
  return RenderCatalogTable(w, payload, false, "（无组学数据）", cfg, [](const jsonv::Value& item, auto& rows) {
    // Same order as cfg.Headers, which is what ties a cell to its column.
    rows.push_back({TextMember(item, "code"), TextMember(item, "name"), TextMember(item, "omics")});
  });
}

// Writes one row per tool and gives code and count only on the first of them. Code "x" with tools
// p and q makes two rows, the second starting with two blank cells.
output::EmitResult RenderProjectOmicsToolsTable(std::ostream& w, const jsonv::Value& payload) {
  output::ListTableConfig cfg;
  cfg.Headers = {"Code", "Tool Count", "Tool Name", "Tool Description"};
  cfg.SeparateRows = true;
  return RenderCatalogTable(w, payload, false, "（无组学数据）", cfg, [](const jsonv::Value& item, auto& rows) {
    const jsonv::Value* tools = item.get("tools");
    const jsonv::Value* count = item.get("tool_count");
    const std::string code = TextMember(item, "code");
    // Taken from the payload as it stands, not from the length of `tools`; "0" is used only when
    // the key is absent.
    const std::string count_text = count != nullptr ? output::DefaultText(*count) : "0";
    // Without this row, a technology that has no tools would be missing from the table.
    if (tools == nullptr || !tools->is_array() || tools->as_array().empty()) {
      rows.push_back({code, count_text, "", ""});
      return;
    }
    bool first = true;
    for (const auto& tool : tools->as_array()) {
      rows.push_back({first ? code : "", first ? count_text : "", TextMember(tool, "name"),
                      OneLine(TextMember(tool, "description"))});
      first = false;
    }
  });
}

// RunCatalog tests for Tags and then for Omics, and treats whatever is left as OmicsTools. A
// further value would therefore run as omics_tools until it gets its own branch.
enum class Catalog { Tags, Omics, OmicsTools };

RunResult RunCatalog(Context& ctx, const cli::Command& c, Catalog which) {
  if (auto a = RequireAuth(&ctx, 41104); !a) return tl::unexpected(a.error());
  // Used only for the missing client below, with one code for tags and one shared by both omics
  // listings. Failed fetches pass on their own error instead.
  const int own_code = which == Catalog::Tags ? 41301 : 41401;
  if (!ctx.client) return tl::unexpected(Fail(own_code, "http client not available in context"));
  client::Client* cl = ctx.client.get();
  const std::string format = OutputFormat(c, ctx);
  // Tags come from a different dictionary and go out without records or a summary, so this branch
  // returns before the shared omics part.
  if (which == Catalog::Tags) {
    auto entries = project::FetchSystemDict(cl, project::kTagDictParent, project::kTagDictTags);
    if (!entries) return tl::unexpected(codes::Error(entries.error()));
    return output::Emit(project::ProjectTagItemsValue(project::BuildProjectTagItems(*entries)),
                        {output::WithOutput(format), output::WithExitCode(0), output::WithTable(RenderProjectTagsTable)});
  }
  auto entries = project::FetchSystemDict(cl, project::kOmicsDictParent, project::kOmicsDictTags);
  if (!entries) return tl::unexpected(codes::Error(entries.error()));
  // These outlive the branches below, each of which fills them from its own local `rows` type.
  jsonv::Value payload, records;
  output::TableFunc table;
  size_t n = 0;
  if (which == Catalog::Omics) {
    auto rows = project::BuildProjectOmicsDictItems(*entries);
    n = rows.size();
    payload = project::ProjectOmicsDictItemsValue(rows, false);
    records = project::ProjectOmicsDictItemsValue(rows, true);
    table = RenderProjectOmicsDictTable;
  } else {
    // Needs the entries just fetched. A failure here fails the whole command, although the
    // technologies themselves were read.
    auto tools = project::FetchResearchDirectionTools(cl, *entries);
    if (!tools) return tl::unexpected(codes::Error(tools.error()));
    auto rows = project::BuildProjectOmicsItems(*entries, *tools);
    n = rows.size();
    payload = project::ProjectOmicsItemsValue(rows, false);
    records = project::ProjectOmicsItemsValue(rows, true);
    table = RenderProjectOmicsToolsTable;
  }
  // Counts technologies: one technology with five tools adds 1, not 5.
  const auto count = static_cast<int64_t>(n);
  return output::Emit(payload, {output::WithOutput(format), output::WithExitCode(0), output::WithTable(table),
                                output::WithRecords(std::move(records)), output::WithSummary(count, count, 0)});
}

std::unique_ptr<cli::Command> NewCatalogCommand(const char* use, const char* short_help, const char* long_help,
                                                Catalog which) {
  auto c = std::make_unique<cli::Command>();
  c->use = use;
  c->short_help = short_help;
  c->long_help = long_help;
  c->args = cli::ArbitraryArgs();
  // `which` is captured by value because the callback runs after this function has returned.
  c->run = Bind([which](Context& ctx, cli::Command& cmd, const std::vector<std::string>&) -> RunResult {
    // Answered ahead of RunCatalog, so a schema or describe request does not reach the login check
    // or the platform.
    if (HandleSchemaOrDescribe(cmd)) return {};
    return RunCatalog(ctx, cmd, which);
  });
  return c;
}

// Describes a list by the members of one item. For "project tags" the output schema is {"type":
// "array", "items": {"primary_tag": "string", "secondary_tag": "string"}}. `key` serves both as
// the command name in the spec and as the key it is registered under.
void RegisterCatalogSchema(const char* key, const char* description, std::vector<std::pair<const char*, const char*>> items) {
  schema::Spec s;
  s.command = key;
  s.description = description;
  jsonv::Object item_types = jsonv::Object::Map();
  for (const auto& [k, t] : items) item_types.set(k, t);
  jsonv::Object out = jsonv::Object::Map();
  out.set("type", "array");
  out.set("items", std::move(item_types));
  s.output_schema = jsonv::Value(std::move(out));
  schema::Register(key, std::move(s));
}

}  // namespace

std::unique_ptr<cli::Command> NewProjectTagsCommand() {
  return NewCatalogCommand("tags", "List available project tags",
                           "List all preset project tags and categories supported by the platform.\n"
                           "Use the output values with vorn project create --tag (format: primary:secondary).\n\n"
                           "Examples:\n  vorn project tags\n  vorn project tags --output json",
                           Catalog::Tags);
}

std::unique_ptr<cli::Command> NewProjectOmicsCommand() {
  return NewCatalogCommand("omics", "List available omics technologies",
                           "List preset omics technologies from the platform dictionary\n"
                           "(parentCode=omics_tech, tags=workflow). Use code values with\n"
                           "vorn project create --omics.\n\n"
                           "Examples:\n  vorn project omics\n  vorn project omics --output json",
                           Catalog::Omics);
}

std::unique_ptr<cli::Command> NewProjectOmicsToolsCommand() {
  return NewCatalogCommand("omics_tools", "List available omics technologies and tools",
                           "List all preset omics technologies supported by the platform, including\n"
                           "associated official bioinformatics tools. Use code values with\n"
                           "vorn project create --omics.\n\n"
                           "Examples:\n  vorn project omics_tools\n  vorn project omics_tools --output json",
                           Catalog::OmicsTools);
}

// Building the commands does not register these, so this has to be called as well. The item keys
// repeat those the renderers read and must change together with them.
void RegisterProjectCatalogSchemas() {
  RegisterCatalogSchema("project omics_tools", "List available omics technologies and associated tools",
                        {{"code", "string"}, {"tool_count", "integer"}, {"tools", "array"}});
  RegisterCatalogSchema("project omics", "List preset omics technologies from the platform dictionary",
                        {{"code", "string"}, {"name", "string"}, {"omics", "string"}});
  RegisterCatalogSchema("project tags", "List available preset project tags",
                        {{"primary_tag", "string"}, {"secondary_tag", "string"}});
}

}  // namespace cmd
