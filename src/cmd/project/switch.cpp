// vorn project switch: make another project of the current region the current one.
#include <chrono>
#include <ostream>

#include "client/client.h"
#include "cmd/commands.h"
#include "cmd/container_session.h"
#include "cmd/input.h"
#include "cmd/payload.h"
#include "codes/names.h"
#include "codes/try.h"
#include "config/config.h"
#include "output/table.h"
#include "output/text_form.h"
#include "project/detail.h"
#include "project/switch.h"
#include "text/untrusted.h"

namespace cmd {
namespace {

// Makes another project the current one and stores that choice in the config. Switch first checks
// the login, the current region, the input, the project look-up and the project's zone, and
// changes the config only once they have passed. Defs is the one list behind both the command-line
// flags and the schema parameters, while ResolveParams reads the merged input back as an id and a
// name. The result is an object with text members, which RenderSwitchTable lays out as key and
// value lines.
constexpr const char* kLong =
    "Switch the current project (subsequent commands will run against the new project).\n"
    "Supports switching by project code (--id) or project name (--name, exact match);\n"
    "when both are provided, --id takes precedence.\n\nExamples:\n"
    "  vorn project switch --id P1871461072416366593\n  vorn project switch --name 基因组分析\n"
    "  vorn project switch --id P1871461072416366593 --output json";

// A flag added here reaches the command line and the schema, but its value is read only if
// ResolveParams also puts and returns it.
std::vector<FlagDef> Defs() {
  return {
      {.name = "id",
       .shorthand = "i",
       .help = "Switch by project code (one of --id/--name is required; --id takes precedence when both are given)",
       .description = "Switch by project code (one of id/name is required; id takes precedence when both are given)",
       .example = "P20260625001"},
      {.name = "name",
       .shorthand = "n",
       .help = "Switch by project name (exact match; one of --id/--name is required)",
       .description = "Switch by project name (exact match; one of id/name is required)",
       .example = "LungCancerGenomics"}};
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  schema::Spec s;
  s.command = "project switch";
  s.description = "Switch the current project; subsequent commands will run against the new project";
  s.parameters = Parameters(Defs());
  s.output_schema = schema::TypeMap({{"previous_project", "string"},
                                     {"previous_project_name", "string"},
                                     {"current_project", "string"},
                                     {"current_project_name", "string"},
                                     {"current_region", "string"},
                                     {"switch_time", "string"}});
  return s;
}

// The code decides whether anything is shown: "P1" with "demo" gives "P1 (demo)", "P1" without a
// name gives "P1", and a name without a code gives empty text.
std::string WithName(const std::string& code, const std::string& name) {
  if (code.empty()) return {};
  return name.empty() ? code : code + " (" + name + ")";
}

output::EmitResult RenderSwitchTable(std::ostream& w, const jsonv::Value& payload) {
  if (!payload.is_object()) {
    w << output::DefaultText(payload) << "\n";
    return {};
  }
  const jsonv::Object& m = payload.as_object();
  w << "\nproject switched successfully\n\n";
  output::RenderKVTableNoHeader(
      w,
      {{"Previous Project", WithName(TextOf(m, "previous_project"), TextOf(m, "previous_project_name"))},
       {"Current Project", WithName(TextOf(m, "current_project"), TextOf(m, "current_project_name"))},
       {"Current Region", TextOf(m, "current_region")},
       {"Switch Time", project::FormatSwitchTime(TextOf(m, "switch_time"))}},
      80);
  return {};
}

// Returns the id and the name, in that order. Either or both may be empty; Switch decides whether
// that is enough.
tl::expected<std::pair<std::string, std::string>, codes::Error> ResolveParams(const cli::Command& c) {
  params::FlagValues values;
  PutFlag(values, c, "id", Put::Always);
  PutFlag(values, c, "name", Put::Always);
  VORN_TRY_ASSIGN(auto merged, MergeInput(c, values, codes::kInvalidInput, params::Wording::English));
  return std::make_pair(TextOf(merged, "id"), TextOf(merged, "name"));
}

RunResult Switch(const Run& run) {
  VORN_TRY(RequireAuth(run.ctx, codes::kProjectSwitchNotLoggedIn));
  config::Config& cfg = *run.ctx.config;
  client::Client& platform = *run.ctx.client;
  if (cfg.CurrentRegion.empty()) return tl::unexpected(codes::Error(codes::New(codes::kProjectSwitchNoRegion)));
  VORN_TRY_ASSIGN(auto p, ResolveParams(run.command));
  const auto& [id, name] = p;
  // One of the two is enough. The test comes before the first platform request, so a call without
  // either fails early.
  if (id.empty() && name.empty()) return tl::unexpected(codes::Error(codes::New(codes::kProjectIdentifierMissing)));

  const std::string zone = cfg.CurrentZoneCode();
  VORN_TRY_ASSIGN(auto target, project::ResolveProjectForSwitch(platform, project::ClientPageSource(platform, zone),
                                                                zone, id, name));
  // Only a zone that is known and different is refused; a target with an empty Zone passes. The
  // config is still untouched here, so a refusal leaves the current project as it was.
  if (!target.Zone.empty() && target.Zone != zone) {
    jsonv::Object details;
    details.set("error", "project " + text::CapQuoted(target.Code) + " does not belong to current region " + zone);
    details.set("code", target.Code);
    details.set("region", zone);
    return tl::unexpected(codes::Error(codes::New(codes::kProjectOtherRegion, std::move(details))));
  }

  // Has to be read before ApplyProjectSwitch, which is given the config to change; afterwards the
  // old code could no longer be reported.
  const std::string previous = cfg.CurrentProject;
  std::string previous_name;
  // The old name serves the report only. It is not looked up when there was no project or when the
  // target is already current, and a failed look-up just leaves it empty, so the table falls back
  // to the bare code.
  if (!previous.empty() && previous != target.Code) {
    if (auto prev = project::FetchProjectDetail(platform, previous)) previous_name = prev->Name;
  }
  // This changes the config in memory; the save below makes the choice last for later commands.
  if (project::ApplyProjectSwitch(cfg, target.Code)) NoteContainerSessionCleared(run.ctx);
  // A failed save is reported under the project row 41001.
  if (auto saved = config::Save(cfg); !saved) {
    return tl::unexpected(Fail(codes::kProjectNotFound, "save config: " + saved.error()));
  }

  // The two previous_ members are set even when empty, so the output has the same keys on a first
  // switch.
  jsonv::Object out = jsonv::Object::Map();
  out.set("previous_project", previous);
  out.set("previous_project_name", previous_name);
  out.set("current_project", target.Code);
  out.set("current_project_name", target.Name);
  out.set("current_region", target.Zone);
  out.set("switch_time", project::SwitchTime(std::chrono::system_clock::now()));
  return Emit(run, out,
              {output::WithExitCode(0), output::WithMessage("project switched successfully"),
               output::WithTable(RenderSwitchTable)});
}

}  // namespace

CommandDef ProjectSwitch() {
  return {.use = "switch",
          .short_help = "Switch the current project",
          .long_help = kLong,
          .args = cli::NoArgs(),
          .flags = Flags,
          .schema = Spec,
          .run = Switch};
}

}  // namespace cmd
