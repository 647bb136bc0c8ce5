// vorn terminal ls_resource: the container sizes the assistant service offers
// the current project.
#include <ostream>

#include "cmd/commands.h"
#include "cmd/terminal/call.h"
#include "codes/names.h"
#include "codes/try.h"
#include "config/config.h"
#include "jsonv/members.h"
#include "output/table.h"

namespace cmd {
namespace {

// Asks the assistant service which container sizes the project can use and emits them in two
// shapes. LsResource checks the login, then the project, then prepares the call, and turns the
// reply into a full list and a reduced set of records. RenderResourceTable is handed to Emit as a
// callback and works on the JSON payload, not on the service's own types. TerminalLsResource joins
// these with a flag set whose one flag LsResource does not read.
constexpr const char* kLong =
    "List available container resource sizes for the online terminal.\n\n"
    "Examples:\n"
    "  vorn terminal ls_resource\n"
    "  vorn terminal ls_resource --output json";

// The entry lists no parameters: the one flag is reserved and hidden.
std::vector<FlagDef> Defs() {
  return {{.name = "resource_id", .help = "unused; reserved", .hidden = true, .shown = Shown::FlagOnly}};
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  return {.command = "terminal ls_resource",
          .description = "List available online container specs",
          .parameters = Parameters(Defs())};
}

std::string Text(const jsonv::Object& o, std::string_view key) { return jsonv::TextOf(o, key); }

output::EmitResult RenderResourceTable(std::ostream& w, const jsonv::Value& payload) {
  // A payload that is not an array gets the same notice as an empty one, so the later code can
  // rely on at least one element.
  if (!payload.is_array() || payload.as_array().empty()) {
    w << "（无可用容器规格）\n";
    return {};
  }
  std::vector<output::Row> rows;
  for (const jsonv::Value& s : payload.as_array()) {
    // An element that is not an object is skipped, so the table can have fewer rows than the
    // payload has elements.
    if (!s.is_object()) continue;
    const jsonv::Object& o = s.as_object();
    rows.push_back({Text(o, "id"), Text(o, "model_value"), Text(o, "label")});
  }
  output::ListTableConfig table;
  table.Headers = {"ID", "Model", "Label"};
  output::RenderListTable(w, table, rows);
  return {};
}

RunResult LsResource(const Run& run) {
  // Order matters for the error the user sees: a missing login is reported before a missing
  // project, and both before the call is prepared.
  VORN_TRY(RequireAuth(run.ctx, codes::kTerminalNotLoggedIn));
  const config::Config& cfg = *run.ctx.config;
  VORN_TRY(RequireTerminalProject(cfg));
  VORN_TRY_ASSIGN(const AssistantCall call, PrepareAssistantCall(run.ctx));

  auto sizes = call.rc.ListResources(call.who.access_token, call.who.user_id, cfg.CurrentProject, call.zone);
  if (!sizes) return tl::unexpected(Fail(codes::kTerminalListFailed, sizes.error()));
  jsonv::Array list;
  jsonv::Array records;
  // One pass fills both arrays, keeping them equal in length and order. The list takes whatever
  // ResourceOptionToJSON produces, while a record has exactly three fields.
  for (const terminal::ResourceOption& s : *sizes) {
    list.push_back(terminal::ResourceOptionToJSON(s));
    jsonv::Object r = jsonv::Object::Map();
    r.set("id", s.ID);
    r.set("model_value", s.ModelValue);
    r.set("label", s.Label);
    records.push_back(jsonv::Value(std::move(r)));
  }
  // The count comes from the reply itself; two sizes give a summary of 2, 2 and 0. No sizes at all
  // is still a success, with an empty list.
  const auto n = static_cast<int64_t>(sizes->size());
  return Emit(run, jsonv::Value(std::move(list)),
              {output::WithExitCode(0), output::WithTable(RenderResourceTable),
               output::WithRecords(jsonv::Value(std::move(records))), output::WithSummary(n, n, 0)});
}

}  // namespace

CommandDef TerminalLsResource() {
  return {.use = "ls_resource",
          .aliases = {"ls-resource", "list-resources"},
          .short_help = "List available container resource sizes",
          .long_help = kLong,
          .args = cli::ArbitraryArgs(),  // positional words are accepted and ignored
          .flags = Flags,
          .schema = Spec,
          .run = LsResource};
}

}  // namespace cmd
