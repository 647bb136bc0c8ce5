// vorn config show: the whole configuration, secrets masked.
#include <algorithm>
#include <ostream>

#include "cmd/commands.h"
#include "cmd/config/shared.h"
#include "config/config.h"
#include "config/config_keys.h"
#include "config/config_view.h"
#include "output/table.h"
#include "output/text_form.h"

namespace cmd {
namespace {

// The keys the output schema lists, typed by their kind.
schema::Spec Spec() {
  // Built from the key table on each call, so a key added there reaches this schema without a
  // change here.
  schema::Properties properties;
  for (const config::KeyInfo& key : config::Keys()) {
    // Being in the key table is not enough: a key is listed only when its in_show_schema flag is
    // set.
    if (!key.in_show_schema) continue;
    // Kinds other than Int and Bool are all described as "string", so a new numeric kind would
    // need its own case.
    const char* type = key.kind() == config::KeyKind::Int    ? "integer"
                       : key.kind() == config::KeyKind::Bool ? "boolean"
                                                             : "string";
    properties[std::string(key.name)] = {type};
  }
  return {.command = "config show",
          .description = "Display the current configuration",
          .output_schema = schema::DataOutputSchema(properties)};
}

RunResult Show(const Run& run) {
  // The payload needs the token store as well as the record. The pointer is borrowed; the context
  // keeps owning the store.
  jsonv::Value payload = config::ConfigShowPayload(*run.ctx.config, run.ctx.tokens.get());
  return Emit(run, payload, {output::WithTable(RenderConfigShowTable)});
}

}  // namespace

// Copies the members into rows of text and sorts the rows, leaving the payload's own order alone.
// A payload that is not an object is an error here, because it has no keys to list.
output::EmitResult RenderConfigShowTable(std::ostream& w, const jsonv::Value& data) {
  if (!data.is_object()) return tl::unexpected(codes::Error::Plain("config show: invalid data type"));
  output::KVPairs rows;
  for (const auto& m : data.as_object().members()) rows.emplace_back(m.first, output::DefaultText(m.second));
  // The comparison goes by byte value rather than by alphabet, so a key starting with "B" comes
  // before one starting with "a".
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  output::RenderKVTable(w, rows, 0);
  return {};
}

// The members are set in the order written. An initializer list gives only const access, so the
// values cannot be moved out of it.
jsonv::Value TextMap(std::initializer_list<std::pair<const char*, jsonv::Value>> members) {
  jsonv::Object m;
  for (const auto& [k, v] : members) m.set(k, v);
  return jsonv::Value(std::move(m));
}

// Extra arguments are accepted, and Show does not read them.
CommandDef ConfigShow() {
  return {.use = "show",
          .short_help = "Display the current configuration",
          .long_help = "Display the current configuration. Token values are masked for security.\n\n"
                       "Examples:\n"
                       "  vorn config show\n"
                       "  vorn config show --output json",
          .args = cli::ArbitraryArgs(),
          .schema = Spec,
          .run = Show};
}

}  // namespace cmd
