// vorn project create: a personal project in the current region, charged to
// a billing group, made the current project once created.
#include <chrono>
#include <cstdio>

#include "client/client.h"
#include "cmd/project_cmds.h"
#include "config/config.h"
#include "output/emit.h"
#include "output/table.h"
#include "output/text_form.h"
#include "params/accessors.h"
#include "params/command_input.h"
#include "project/billing_groups.h"
#include "project/create.h"
#include "project/detail.h"
#include "project/switch.h"
#include "schema/schema.h"

namespace cmd {

namespace {

// Creates a project on the platform and then makes it the current one in the local config.
// RunProjectCreate goes from local checks, through look-ups of the billing group, tags and omics,
// to SaveProject, and only then changes the config. ResolveProjectCreateParams supplies the inputs
// from flags and --json. Once SaveProject has succeeded the project exists, so a failed detail
// look-up is tolerated and a failed config save is reported together with the new code.
std::string TextMember(const jsonv::Object& m, std::string_view key) {
  const jsonv::Value* v = m.find(key);
  // An absent key or a value of another type gives empty text, so callers need only test for
  // empty.
  return v != nullptr && v->is_string() ? v->as_string() : std::string();
}

output::EmitResult RenderProjectCreateTable(std::ostream& w, const jsonv::Value& payload) {
  if (!payload.is_object()) {
    w << output::DefaultText(payload) << "\n";
    return {};
  }
  const jsonv::Object& m = payload.as_object();
  w << "\n项目创建成功\n\n";
  output::KVPairs pairs;
  // Description is the one row left out when empty; the rows below appear even with a blank value.
  if (std::string desc = TextMember(m, "description"); !desc.empty()) pairs.emplace_back("Description", desc);
  pairs.emplace_back("Project ID", TextMember(m, "project_id"));
  pairs.emplace_back("Project Name", TextMember(m, "project_name"));
  pairs.emplace_back("Region", TextMember(m, "region"));
  pairs.emplace_back("Billing Group", TextMember(m, "billing_group"));
  pairs.emplace_back("Owner", TextMember(m, "owner"));
  // The time is reshaped for the table alone; the payload keeps its own form.
  pairs.emplace_back("Create Time", project::FormatProjectCreateTime(TextMember(m, "create_time")));
  output::RenderKVTableNoHeader(w, pairs, 80);
  return {};
}

RunResult RunProjectCreate(Context& ctx, const cli::Command& c) {
  if (auto a = RequireAuth(&ctx, 40205); !a) return tl::unexpected(a.error());
  if (!ctx.config) return tl::unexpected(Fail(40201, "config not loaded"));
  config::Config& cfg = *ctx.config;
  // The region is checked before the inputs, so a user without one gets 40203 whatever flags were
  // given.
  if (cfg.CurrentRegion.empty()) return tl::unexpected(codes::Error(codes::New(40203)));
  auto p = ResolveProjectCreateParams(c);
  if (!p) return tl::unexpected(p.error());
  // Only the name and the billing group are required. Tags, omics and description may be empty.
  if (p->Name.empty() || p->BillingGroup.empty()) return tl::unexpected(codes::Error(codes::New(40201)));
  const std::string zone = cfg.CurrentZoneCode();
  // A region can be set and still have no zone code. That is reported with the same 40203 as a
  // missing region, since the requests below need the zone.
  if (zone.empty()) return tl::unexpected(codes::Error(codes::New(40203)));
  if (!ctx.client) return tl::unexpected(Fail(99999, "http client not available in context"));
  client::Client* cl = ctx.client.get();

  // Every check runs before the one request that creates anything.
  auto group = project::FetchBillingGroupByName(cl, p->BillingGroup);
  if (!group) return tl::unexpected(codes::Error(group.error()));
  auto tags = project::ResolveProjectCreateTags(cl, p->Tags);
  if (!tags) return tl::unexpected(codes::Error(tags.error()));
  auto omics = project::ResolveProjectCreateOmics(cl, p->Omics);
  if (!omics) return tl::unexpected(codes::Error(omics.error()));

  // The body takes the billing group's code from the look-up, not the name the user typed, along
  // with the resolved tags and omics.
  auto code = project::SaveProject(cl, project::BuildSaveProjectBody(*p, zone, group->Code, *tags, *omics), zone);
  if (!code) return tl::unexpected(codes::Error(code.error()));

  // The output is first filled with what is known locally, the inputs, this machine's clock and
  // the configured user, so it is complete even if the detail look-up below gives nothing.
  project::ProjectCreateOutput out;
  out.ProjectID = *code;
  out.ProjectName = p->Name;
  out.Region = project::ZoneDisplayName(zone, cfg.Lang);
  out.BillingGroup = p->BillingGroup;
  out.Description = p->Desc;
  out.Tags = *tags;
  out.CreateTime = project::UTCTime(std::chrono::system_clock::now());
  out.Owner = cfg.CurrentUser;
  // A failure is passed over on purpose: the project already exists, and only the creation time
  // and the owner could be improved.
  if (auto detail = project::FetchProjectDetail(cl, *code)) {
    // An empty time from the platform keeps the local one set above.
    if (!detail->CreateTime.empty()) out.CreateTime = project::NormalizeProjectCreateTime(detail->CreateTime);
    // The leader and its user may each be absent, so both are tested before the name is read. An
    // empty name keeps CurrentUser as the owner.
    if (detail->ProjectLeader && detail->ProjectLeader->User && !detail->ProjectLeader->User->Username.empty()) {
      out.Owner = detail->ProjectLeader->User->Username;
    }
  }

  // Done only after the platform has returned a code, so a failed creation leaves the earlier
  // current project in place.
  if (project::ApplyProjectSwitch(cfg, *code)) {
    // Written to stderr, apart from the command's result.
    std::fputs(project::kContainerSessionWarning, stderr);
    std::fflush(stderr);
  }
  // The project stays on the platform even if the save fails. The error is therefore built from
  // its code, so that the user can still find the project.
  if (auto saved = config::Save(cfg); !saved) {
    return tl::unexpected(codes::Error(project::CreatedButFailed(*code, "save config: " + saved.error())));
  }
  return output::Emit(project::ProjectCreateOutputValue(out),
                      {output::WithOutput(OutputFormat(c, ctx)), output::WithExitCode(0),
                       output::WithMessage("项目创建成功"), output::WithTable(RenderProjectCreateTable)});
}

}  // namespace

// Merges the flags with the --json input and reads the fields from the result. It does not check
// that the required ones are present; RunProjectCreate does.
tl::expected<project::ProjectCreateParams, codes::Error> ResolveProjectCreateParams(const cli::Command& c) {
  params::FlagValues values;
  params::PutFlag(values, c, "name", params::Put::Always);
  // The flag is spelled with a hyphen but stored under billing_group, the key used in JSON input,
  // so both sources end up in the same member.
  params::PutFlag(values, c, "billing-group", params::Put::Always, "billing_group");
  params::PutFlag(values, c, "tag", params::Put::Always);
  params::PutFlag(values, c, "omics", params::Put::Always);
  params::PutFlag(values, c, "desc", params::Put::Always);
  auto merged = params::MergeCommandInput(c, values, 40201, params::Wording::Chinese);
  if (!merged) return tl::unexpected(codes::Error(merged.error()));
  project::ProjectCreateParams p;
  p.Name = TextMember(*merged, "name");
  p.BillingGroup = TextMember(*merged, "billing_group");
  p.Desc = TextMember(*merged, "desc");
  // "desc" wins and "description" is only a fallback: {"desc": "", "description": "x"} gives "x",
  // while {"desc": "a", "description": "x"} gives "a".
  if (p.Desc.empty()) p.Desc = TextMember(*merged, "description");
  // Lists are accepted as repeated values, as comma-separated text or as a mix: -t "A,B" -t C
  // gives A, B and C. JSON input may name the key "tag" or "tags".
  p.Tags = project::SplitCommaValues(params::StringSliceFromMerged(*merged, {"tag", "tags"}));
  p.Omics = project::SplitCommaValues(params::StringSliceFromMerged(*merged, {"omics"}));
  return p;
}

std::unique_ptr<cli::Command> NewProjectCreateCommand() {
  auto c = std::make_unique<cli::Command>();
  c->use = "create";
  c->short_help = "Create a personal project in the current region";
  c->long_help =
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
  c->args = cli::ArbitraryArgs();
  // A new option has to be added in three places: here, in ResolveProjectCreateParams, which reads
  // it, and in RegisterProjectCreateSchema, which describes it.
  auto& f = c->LocalFlags();
  f.String("name", "n", "", "Project name");
  f.String("billing-group", "b", "",
           "Billing group name. Authorized billing accounts must be queried via vorn billing ls");
  f.StringArray("tag", "t", {},
                "Two-level project tag, format: category:subtag, supports repeated flags. Available tag values must "
                "be queried via vorn project tags");
  f.StringArray("omics", "", {},
                "Preset omics technologies for the project, supports multiple values. Available omics values must be "
                "queried via vorn project omics");
  f.String("desc", "d", "", "Project description");
  c->run = Bind([](Context& ctx, cli::Command& cmd, const std::vector<std::string>&) -> RunResult {
    // Comes before RunProjectCreate, so asking for the schema needs no login and creates nothing.
    if (HandleSchemaOrDescribe(cmd)) return {};
    return RunProjectCreate(ctx, cmd);
  });
  return c;
}

void RegisterProjectCreateSchema() {
  schema::Spec s;
  s.command = "project create";
  s.description =
      "Create a personal project in the current region. Upon success, it is automatically set as the current project.";
  // The names are the JSON keys, hence billing_group here and billing-group for the flag. The
  // third value marks the two inputs that RunProjectCreate refuses to go without.
  s.parameters = {
      {"name", "string", true, "Project name", {}, {}, "LungCancerGenomics"},
      {"billing_group", "string", true,
       "Billing group name. Available values represent authorized billing accounts, must be queried dynamically via "
       "vorn billing ls",
       {}, {}, "bg001"},
      {"tag", "string", false,
       "Two-level project tag, format: category:subtag, supports repeated flags. Available tag values must be queried "
       "dynamically via vorn project tags",
       {}, {}, "Omics:spatial_omics"},
      {"omics", "string", false,
       "Preset omics technologies for the project, supports multiple values. Available omics values must be queried "
       "dynamically via vorn project omics",
       {}, {}, "spatial_omics"},
      {"desc", "string", false, "Project description", {}, {}, "Lung cancer genomics analysis"},
  };
  jsonv::Object types = jsonv::Object::Map();
  // These seven members are text; tags is set on its own below because it is a list.
  for (const char* k : {"project_id", "project_name", "region", "billing_group", "description", "create_time", "owner"}) {
    types.set(k, "string");
  }
  types.set("tags", "array");
  s.output_schema = jsonv::Value(std::move(types));
  schema::Register("project create", std::move(s));
}

}  // namespace cmd
