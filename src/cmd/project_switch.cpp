// vorn project switch: make another project of the current region the current one.
#include <chrono>
#include <cstdio>

#include "client/client.h"
#include "cmd/project_cmds.h"
#include "config/config.h"
#include "output/emit.h"
#include "output/table.h"
#include "output/text_form.h"
#include "params/command_input.h"
#include "project/detail.h"
#include "project/switch.h"
#include "schema/schema.h"

namespace cmd {

namespace {

// An absent key and a non-string value both give an empty string, which the callers treat as not
// provided.
std::string TextMember(const jsonv::Object& m, std::string_view key) {
  const jsonv::Value* v = m.find(key);
  return v != nullptr && v->is_string() ? v->as_string() : std::string();
}

// Code "P1" with name "Lung" gives "P1 (Lung)", and without a name just "P1". An empty code gives
// an empty cell even if a name is present, as happens for the previous project when none was set
// before.
std::string WithName(const std::string& code, const std::string& name) {
  if (code.empty()) return {};
  return name.empty() ? code : code + " (" + name + ")";
}

// Reads the payload built by RunProjectSwitch. The switch time is formatted here, for the table
// alone, so the payload keeps the value that project::SwitchTime produced.
output::EmitResult RenderProjectSwitchTable(std::ostream& w, const jsonv::Value& payload) {
  if (!payload.is_object()) {
    w << output::DefaultText(payload) << "\n";
    return {};
  }
  const jsonv::Object& m = payload.as_object();
  w << "\nproject switched successfully\n\n";
  output::RenderKVTableNoHeader(
      w,
      {{"Previous Project", WithName(TextMember(m, "previous_project"), TextMember(m, "previous_project_name"))},
       {"Current Project", WithName(TextMember(m, "current_project"), TextMember(m, "current_project_name"))},
       {"Current Region", TextMember(m, "current_region")},
       {"Switch Time", project::FormatSwitchTime(TextMember(m, "switch_time"))}},
      80);
  return {};
}

// Returns the pair in the order id, name. Either or both may be empty, and the caller rejects the
// case where both are.
tl::expected<std::pair<std::string, std::string>, codes::Error> ResolveProjectSwitchParams(const cli::Command& c) {
  params::FlagValues values;
  params::PutFlag(values, c, "id", params::Put::Always);
  params::PutFlag(values, c, "name", params::Put::Always);
  auto merged = params::MergeCommandInput(c, values, 2, params::Wording::English);
  if (!merged) return tl::unexpected(codes::Error(merged.error()));
  return std::make_pair(TextMember(*merged, "id"), TextMember(*merged, "name"));
}

// Finds the target project, checks its region, changes the config and saves it, then reports the
// result. The checks come before ApplyProjectSwitch, so a refused switch leaves the current
// project as it was.
RunResult RunProjectSwitch(Context& ctx, const cli::Command& c) {
  if (auto a = RequireAuth(&ctx, 41006); !a) return tl::unexpected(a.error());
  if (!ctx.config) return tl::unexpected(Fail(41004, "config not loaded"));
  config::Config& cfg = *ctx.config;
  if (cfg.CurrentRegion.empty()) return tl::unexpected(codes::Error(codes::New(41004)));
  auto p = ResolveProjectSwitchParams(c);
  if (!p) return tl::unexpected(p.error());
  // id and name are references into the pair held by p, so p has to outlive their last use below.
  const auto& [id, name] = *p;
  if (id.empty() && name.empty()) return tl::unexpected(codes::Error(codes::New(41005)));
  if (!ctx.client) return tl::unexpected(Fail(99999, "http client not available in context"));

  const std::string zone = cfg.CurrentZoneCode();
  // Both values are passed on as given; choosing between --id and --name is left to this call, and
  // the search runs in the current region.
  auto target = project::ResolveProjectForSwitch(ctx.client.get(), project::ClientPageSource(*ctx.client, zone), zone,
                                                 id, name);
  if (!target) return tl::unexpected(codes::Error(target.error()));
  // A target with a different region is refused, because the switch changes the project but not
  // the region. A record that names no region passes this test.
  if (!target->Zone.empty() && target->Zone != zone) {
    jsonv::Object details;
    details.set("error", "project " + target->Code + " does not belong to current region " + zone);
    details.set("code", target->Code);
    details.set("region", zone);
    return tl::unexpected(codes::Error(codes::New(41003, std::move(details))));
  }

  // Copied before ApplyProjectSwitch receives the config, so that the old code can still be
  // reported afterwards.
  const std::string previous = cfg.CurrentProject;
  std::string previous_name;
  // The old name is for display, so a failed lookup is ignored and the table shows the bare code.
  // The request is skipped when there was no previous project or when it is the same as the
  // target; the name is then left empty.
  if (!previous.empty() && previous != target->Code) {
    if (auto prev = project::FetchProjectDetail(ctx.client.get(), previous)) previous_name = prev->Name;
  }
  // The warning goes to stderr, apart from the command's result, so a script parsing the JSON
  // output does not trip over it.
  if (project::ApplyProjectSwitch(cfg, target->Code)) {
    std::fputs(project::kContainerSessionWarning, stderr);
    std::fflush(stderr);
  }
  // Saving comes before the output is built, so success is not reported for a switch that failed
  // to reach the stored config. On failure the config in memory has already been handed to
  // ApplyProjectSwitch and is not restored here.
  if (auto saved = config::Save(cfg); !saved) return tl::unexpected(Fail(41001, "save config: " + saved.error()));

  jsonv::Object out = jsonv::Object::Map();
  out.set("previous_project", previous);
  out.set("previous_project_name", previous_name);
  out.set("current_project", target->Code);
  out.set("current_project_name", target->Name);
  out.set("current_region", target->Zone);
  out.set("switch_time", project::SwitchTime(std::chrono::system_clock::now()));
  return output::Emit(out, {output::WithOutput(OutputFormat(c, ctx)), output::WithExitCode(0),
                            output::WithMessage("project switched successfully"),
                            output::WithTable(RenderProjectSwitchTable)});
}

}  // namespace

// Builds the switch command. Neither flag is marked as required here; RunProjectSwitch makes that
// check after the merge, so the values may also come from merged input.
std::unique_ptr<cli::Command> NewProjectSwitchCommand() {
  auto c = std::make_unique<cli::Command>();
  c->use = "switch";
  c->short_help = "Switch the current project";
  c->long_help =
      "Switch the current project (subsequent commands will run against the new project).\n"
      "Supports switching by project code (--id) or project name (--name, exact match);\n"
      "when both are provided, --id takes precedence.\n\nExamples:\n"
      "  vorn project switch --id P1871461072416366593\n  vorn project switch --name 基因组分析\n"
      "  vorn project switch --id P1871461072416366593 --output json";
  c->args = cli::NoArgs();
  c->LocalFlags().String("id", "i", "",
                         "Switch by project code (one of --id/--name is required; --id takes precedence when both are "
                         "given)");
  c->LocalFlags().String("name", "n", "", "Switch by project name (exact match; one of --id/--name is required)");
  c->run = Bind([](Context& ctx, cli::Command& cmd, const std::vector<std::string>&) -> RunResult {
    // Comes first so that the schema can be read without a login or a current region, both of
    // which RunProjectSwitch insists on.
    if (HandleSchemaOrDescribe(cmd)) return {};
    return RunProjectSwitch(ctx, cmd);
  });
  return c;
}

// Both parameters are listed as optional because either one is enough; the rule that one must be
// given is stated in their descriptions and enforced in RunProjectSwitch.
void RegisterProjectSwitchSchema() {
  schema::Spec s;
  s.command = "project switch";
  s.description = "Switch the current project; subsequent commands will run against the new project";
  s.parameters = {
      {"id", "string", false,
       "Switch by project code (one of id/name is required; id takes precedence when both are given)", {}, {},
       "P20260625001"},
      {"name", "string", false, "Switch by project name (exact match; one of id/name is required)", {}, {},
       "LungCancerGenomics"},
  };
  jsonv::Object types = jsonv::Object::Map();
  // These six names repeat the keys set on the payload in RunProjectSwitch and must change
  // together with them. The previous_* fields are strings too: they are empty, not null, when
  // there was no earlier project.
  for (const char* k : {"previous_project", "previous_project_name", "current_project", "current_project_name",
                        "current_region", "switch_time"}) {
    types.set(k, "string");
  }
  s.output_schema = jsonv::Value(std::move(types));
  schema::Register("project switch", std::move(s));
}

}  // namespace cmd
