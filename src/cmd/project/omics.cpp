// vorn project omics: the platform dictionary's preset omics technologies.
#include "cmd/commands.h"
#include "codes/names.h"
#include "cmd/payload.h"
#include "cmd/project/catalog.h"
#include "codes/try.h"
#include "project/catalog.h"

namespace cmd {
namespace {

// Lists the preset omics technologies held in the platform dictionary. Omics checks the login
// first, then fetches the dictionary entries, turns them into rows and hands EmitCatalog two
// values built from those same rows, their count and the table renderer. RenderOmicsTable reads
// each item back by the keys code, name and omics, so a key renamed in the payload has to be
// renamed here and in Spec as well.
output::EmitResult RenderOmicsTable(std::ostream& w, const jsonv::Value& payload) {
  output::ListTableConfig cfg;
  cfg.Headers = {"Code", "Name", "omics"};
  cfg.SeparateRows = true;
  // The cells follow the order of cfg.Headers; a new column needs an entry in both places.
  return RenderCatalogTable(w, payload, false, "（无组学数据）", cfg, [](const jsonv::Value& item, auto& rows) {
    rows.push_back({TextOf(item, "code"), TextOf(item, "name"), TextOf(item, "omics")});
  });
}

schema::Spec Spec() {
  return CatalogSpec("project omics", "List preset omics technologies from the platform dictionary",
                     {{"code", "string"}, {"name", "string"}, {"omics", "string"}});
}

RunResult Omics(const Run& run) {
  VORN_TRY(RequireAuth(run.ctx, codes::kProjectNotLoggedIn));
  VORN_TRY_ASSIGN(auto entries,
                  project::FetchListingDict(*run.ctx.client, project::kOmicsDictParent, project::kOmicsDictTags));
  auto rows = project::BuildProjectOmicsDictItems(entries);
  // Both values come from one `rows`, so the count holds for either form.
  return EmitCatalog(run, project::ProjectOmicsDictItemsValue(rows, false),
                     project::ProjectOmicsDictItemsValue(rows, true), rows.size(), RenderOmicsTable);
}

}  // namespace

CommandDef ProjectOmics() {
  return {.use = "omics",
          .short_help = "List available omics technologies",
          .long_help = "List preset omics technologies from the platform dictionary\n"
                       "(parentCode=omics_tech, tags=workflow). Use code values with\n"
                       "vorn project create --omics.\n\n"
                       "Examples:\n  vorn project omics\n  vorn project omics --output json",
          .args = cli::ArbitraryArgs(),
          .schema = Spec,
          .run = Omics};
}

}  // namespace cmd
