// vorn project create: a personal project in the current region, charged to
// a billing group, made the current project once created.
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
#include "params/accessors.h"
#include "project/billing_groups.h"
#include "project/create.h"
#include "project/detail.h"
#include "project/switch.h"
#include "text/text_util.h"

namespace cmd {
namespace {

constexpr const char* kLong =
    "Create a personal project in the current region. Upon success, it is automatically set as the current project.\n"
    "\n"
    "Required: --name, --billing-group\n"
    "Optional: --tag (repeatable, format: category:subtag), --omics (repeatable), --desc\n"
    "\n"
    "For available tag values, run vorn project tags; for available omics values, run vorn project omics.\n"
    "\n"
    "Examples:\n"
    "  # Create a personal project\n"
    "  vorn project create -n GenomicsAnalysis -b research-group\n"
    "\n"
    "  # Create a project with tags, omics, and description (comma-separated multiple values)\n"
    "  vorn project create -n GenomicsAnalysis -b research-group -d test -t \"Epigenomics,Genomics\" --omics "
    "\"omics_tech:Epigenomics,omics_tech:Genomics\"\n"
    "\n"
    "  # Repeated flags are also supported\n"
    "  vorn project create -n GenomicsAnalysis -b research-group -t Omics:Epigenomics -t Omics:Genomics --omics "
    "omics_tech:Epigenomics --omics omics_tech:Genomics\n"
    "\n"
    "  # JSON input (Linux/macOS Bash, zsh use single quotes)\n"
    "  vorn project create --json '{\"name\":\"GenomicsAnalysis\",\"billing_group\":\"research-group\",\"tag\":["
    "\"Epigenomics\"],\"omics\":[\"omics_tech:Epigenomics\"],\"desc\":\"Genomics analysis\"}' --output json\n"
    "\n"
    "  # Windows PowerShell 5 requires double quotes on the outside and escaped inner double quotes\n"
    "  vorn project create --json \"{\\\"name\\\":\\\"GenomicsAnalysis\\\",\\\"billing_group\\\":\\\"research-group"
    "\\\",\\\"tag\\\":[\\\"Epigenomics\\\"],\\\"omics\\\":[\\\"omics_tech:Epigenomics\\\"],\\\"desc\\\":\\\"Genomics "
    "analysis\\\"}\" --output json\n"
    "\n"
    "  # Or pass via file (cross-shell universal)\n"
    "  vorn project create --json @params.json --output json";

// One table feeds both the command line (Flags) and the schema (Spec), so a change here reaches
// the two together. The flag billing-group carries the parameter name billing_group, the same key
// under which ResolveParams stores the flag and reads the merged input; renaming one means
// renaming the others.
std::vector<FlagDef> Defs() {
  return {
      {.name = "name", .shorthand = "n", .help = "Project name", .required = true, .example = "LungCancerGenomics"},
      {.name = "billing-group",
       .shorthand = "b",
       .help = "Billing group name. Authorized billing accounts must be queried via vorn billing ls",
       .param_name = "billing_group",
       .required = true,
       .description = "Billing group name. Available values represent authorized billing accounts, must be queried "
                      "dynamically via vorn billing ls",
       .example = "bg001"},
      {.name = "tag",
       .shorthand = "t",
       .kind = FlagKind::StringArray,
       .help = "Two-level project tag, format: category:subtag, supports repeated flags. Available tag values must "
               "be queried via vorn project tags",
       .type = "string",
       .description = "Two-level project tag, format: category:subtag, supports repeated flags. Available tag values "
                      "must be queried dynamically via vorn project tags",
       .example = "Omics:spatial_omics"},
      {.name = "omics",
       .kind = FlagKind::StringArray,
       .help = "Preset omics technologies for the project, supports multiple values. Available omics values must be "
               "queried via vorn project omics",
       .type = "string",
       .description = "Preset omics technologies for the project, supports multiple values. Available omics values "
                      "must be queried dynamically via vorn project omics",
       .example = "spatial_omics"},
      {.name = "desc", .shorthand = "d", .help = "Project description", .example = "Lung cancer genomics analysis"},
  };
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

// The output keys are written out by hand, so they have to be kept in step with what
// ProjectCreateOutputValue puts in the payload and with the keys RenderCreateTable reads.
schema::Spec Spec() {
  schema::Spec s;
  s.command = "project create";
  s.description =
      "Create a personal project in the current region. Upon success, it is automatically set as the current project.";
  s.parameters = Parameters(Defs());
  s.output_schema = schema::TypeMap({{"project_id", "string"},
                                     {"project_name", "string"},
                                     {"region", "string"},
                                     {"billing_group", "string"},
                                     {"description", "string"},
                                     {"create_time", "string"},
                                     {"owner", "string"},
                                     {"tags", "array"}});
  return s;
}

// Works from the emitted payload, not from the output struct, so a renamed payload key has to be
// changed here as well. The tags are not part of this table; they appear in the payload formats.
output::EmitResult RenderCreateTable(std::ostream& w, const jsonv::Value& payload) {
  if (!payload.is_object()) {
    w << output::DefaultText(payload) << "\n";
    return {};
  }
  const jsonv::Object& m = payload.as_object();
  w << "\n项目创建成功\n\n";
  output::KVPairs pairs;
  // The description comes first and is dropped when empty, while the rows after it are added
  // whatever their value.
  if (std::string desc = TextOf(m, "description"); !desc.empty()) pairs.emplace_back("Description", desc);
  pairs.emplace_back("Project ID", TextOf(m, "project_id"));
  pairs.emplace_back("Project Name", TextOf(m, "project_name"));
  pairs.emplace_back("Region", TextOf(m, "region"));
  pairs.emplace_back("Billing Group", TextOf(m, "billing_group"));
  pairs.emplace_back("Owner", TextOf(m, "owner"));
  pairs.emplace_back("Create Time", project::FormatProjectCreateTime(TextOf(m, "create_time")));
  output::RenderKVTableNoHeader(w, pairs, 80);
  return {};
}

// Gathers the five flags, lets MergeInput combine them with the other input, and fills the
// parameters from the merged object, so Create need not know where a value came from. Empty names
// are not refused here; Create checks for them.
tl::expected<project::ProjectCreateParams, codes::Error> ResolveParams(const cli::Command& c) {
  params::FlagValues values;
  PutFlag(values, c, "name", Put::Always);
  PutFlag(values, c, "billing-group", Put::Always, "billing_group");
  PutFlag(values, c, "tag", Put::Always);
  PutFlag(values, c, "omics", Put::Always);
  PutFlag(values, c, "desc", Put::Always);
  VORN_TRY_ASSIGN(auto merged, MergeInput(c, values, codes::kProjectCreateParameter));
  project::ProjectCreateParams p;
  p.Name = TextOf(merged, "name");
  p.BillingGroup = TextOf(merged, "billing_group");
  p.Desc = TextOf(merged, "desc");
  // The key `description` is a second spelling that counts only when `desc` is empty: with desc
  // "a" and description "b" the result is "a".
  if (p.Desc.empty()) p.Desc = TextOf(merged, "description");
  // One value may itself hold several separated by commas, so -t A,B and -t A -t B give the same
  // two tags. The merged input may use either `tag` or `tags`.
  p.Tags = text::SplitCommaValues(params::StringSliceFromMerged(merged, {"tag", "tags"}));
  p.Omics = text::SplitCommaValues(params::StringSliceFromMerged(merged, {"omics"}));
  return p;
}

// Works in two halves split by SaveProject. A failure before it returns with nothing created;
// after it the project exists, so a failed detail request is tolerated and a failed config save is
// reported together with the new code.
RunResult Create(const Run& run) {
  const Context& ctx = run.ctx;
  VORN_TRY(RequireAuth(ctx, codes::kProjectCreateNotLoggedIn));
  config::Config& cfg = *ctx.config;
  if (cfg.CurrentRegion.empty()) return tl::unexpected(codes::Error(codes::New(codes::kProjectCreateNoRegion)));
  VORN_TRY_ASSIGN(auto p, ResolveParams(run.command));
  // Tested on the merged values, so a name given as an empty string is refused just like one left
  // out.
  if (p.Name.empty() || p.BillingGroup.empty()) {
    return tl::unexpected(codes::Error(codes::New(codes::kProjectCreateParameter)));
  }
  const std::string zone = cfg.CurrentZoneCode();
  // A region can be set and still yield no zone code. The request below needs the code, so this
  // ends with the same error as having no region.
  if (zone.empty()) return tl::unexpected(codes::Error(codes::New(codes::kProjectCreateNoRegion)));
  client::Client& cl = *ctx.client;

  // Every check runs before the one request that creates anything.
  VORN_TRY_ASSIGN(auto group, project::FetchBillingGroupByName(cl, p.BillingGroup));
  // The resolved tags are used twice, in the request body and in the output, while the resolved
  // omics go into the body alone.
  VORN_TRY_ASSIGN(auto tags, project::ResolveProjectCreateTags(cl, p.Tags));
  VORN_TRY_ASSIGN(auto omics, project::ResolveProjectCreateOmics(cl, p.Omics));

  // The body gets the code of the billing group found above, not the name the user typed; the name
  // is kept for the output. The result is the code of the new project, which the detail request
  // and the switch below depend on.
  VORN_TRY_ASSIGN(auto code,
                  project::SaveProject(cl, project::BuildSaveProjectBody(p, zone, group.Code, tags, omics), zone));

  // Filled from the input and the config first, so that the output is complete even if the detail
  // request below fails.
  project::ProjectCreateOutput out;
  out.ProjectID = code;
  out.ProjectName = p.Name;
  out.Region = project::ZoneDisplayName(zone, cfg.Lang);
  out.BillingGroup = p.BillingGroup;
  out.Description = p.Desc;
  out.Tags = tags;
  // The local clock in UTC stands in for the creation time until the detail supplies the recorded
  // one.
  out.CreateTime = project::UTCTime(std::chrono::system_clock::now());
  out.Owner = cfg.CurrentUser;
  if (auto detail = project::FetchProjectDetail(cl, code)) {
    if (!detail->CreateTime.empty()) out.CreateTime = project::NormalizeProjectCreateTime(detail->CreateTime);
    // Leader and user may both be absent, so each is tested before the next step reaches through
    // it.
    if (detail->ProjectLeader && detail->ProjectLeader->User && !detail->ProjectLeader->User->Username.empty()) {
      out.Owner = detail->ProjectLeader->User->Username;
    }
  }

  // Has to come before the save, because the switch works on the config in memory and config::Save
  // is what writes it out. A true result leads to the note that the container session was cleared.
  if (project::ApplyProjectSwitch(cfg, code)) NoteContainerSessionCleared(ctx);
  if (auto saved = config::Save(cfg); !saved) {
    // The project exists although the config was not written, so the error carries its code.
    // Running the command again would send another create request and not merely repeat the save.
    return tl::unexpected(codes::Error(project::CreatedButFailed(code, "save config: " + saved.error())));
  }
  return Emit(run, project::ProjectCreateOutputValue(out),
              {output::WithExitCode(0), output::WithMessage("项目创建成功"), output::WithTable(RenderCreateTable)});
}

}  // namespace

CommandDef ProjectCreate() {
  return {.use = "create",
          .short_help = "Create a personal project in the current region",
          .long_help = kLong,
          .args = cli::ArbitraryArgs(),
          .flags = Flags,
          .schema = Spec,
          .run = Create};
}

}  // namespace cmd
