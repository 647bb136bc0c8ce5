// vorn project tags: the platform dictionary's preset project tags.
#include "cmd/commands.h"
#include "codes/names.h"
#include "cmd/payload.h"
#include "cmd/project/catalog.h"
#include "codes/try.h"
#include "project/catalog.h"

namespace cmd {
namespace {

// Lists the platform's preset project tags as pairs of a primary and a secondary tag. Tags checks
// the login, fetches the tag dictionary, builds the items and passes their value straight to Emit
// with RenderTagsTable for table output. Unlike the omics listings, it hands over a single value
// with no separate record form or row count.
output::EmitResult RenderTagsTable(std::ostream& w, const jsonv::Value& payload) {
  output::ListTableConfig cfg;
  cfg.Headers = {"Primary Tag", "Secondary Tag"};
  return RenderCatalogTable(w, payload, true, "（无标签数据）", cfg, [](const jsonv::Value& item, auto& rows) {
    // Each pair is one full row, so a primary tag is repeated for each of its secondary tags. A
    // row with A and B stands for the value A:B of `project create --tag`.
    rows.push_back({TextOf(item, "primary_tag"), TextOf(item, "secondary_tag")});
  });
}

schema::Spec Spec() {
  return CatalogSpec("project tags", "List available preset project tags",
                     {{"primary_tag", "string"}, {"secondary_tag", "string"}});
}

RunResult Tags(const Run& run) {
  VORN_TRY(RequireAuth(run.ctx, codes::kProjectNotLoggedIn));
  VORN_TRY_ASSIGN(auto entries,
                  project::FetchListingDict(*run.ctx.client, project::kTagDictParent, project::kTagDictTags));
  return Emit(run, project::ProjectTagItemsValue(project::BuildProjectTagItems(entries)),
              {output::WithExitCode(0), output::WithTable(RenderTagsTable)});
}

}  // namespace

CommandDef ProjectTags() {
  return {.use = "tags",
          .short_help = "List available project tags",
          .long_help = "List all preset project tags and categories supported by the platform.\n"
                       "Use the output values with vorn project create --tag (format: primary:secondary).\n\n"
                       "Examples:\n  vorn project tags\n  vorn project tags --output json",
          .args = cli::ArbitraryArgs(),
          .schema = Spec,
          .run = Tags};
}

}  // namespace cmd
