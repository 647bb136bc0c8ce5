// vorn data rm: counts what a deletion removes, asks in the table format,
// deletes (src/data/rm).
#include <istream>
#include <ostream>
#include <sstream>

#include "cmd/commands.h"
#include "codes/try.h"
#include "config/config.h"
#include "data/helpers.h"
#include "data/rm.h"

namespace cmd {
namespace {

constexpr const char* kLong =
    "Delete files or directories from VORN Cloud. Supports batch deletion\n"
    "(comma-separated paths). In table mode an interactive confirmation prompt is\n"
    "shown; in json/ndjson mode deletion proceeds directly.\n\n"
    "Examples:\n"
    "  vorn data rm /Files/datasets/old-data.csv\n"
    "  vorn data rm /Files/a.txt,/Files/b.txt\n"
    "  vorn data rm /Files/old-dir --output json";

schema::Spec Spec() {
  return {.command = "data rm",
          .description = "Delete a file or directory",
          .parameters = {{.name = "path", .type = "string", .description = "Path or ID to delete"},
                         {.name = "id", .type = "string", .description = "ID to delete"}},
          .output_schema = schema::TypeMap({{"status", "string"}, {"message", "string"}, {"id", "string"}})};
}

// The first word of one line of the answer; end of input gives "".
std::string ReadAnswer(std::istream& in) {
  // Leading blanks and later words are ignored: "  yes please" gives "yes". A blank line leaves
  // first empty, the same result as end of input.
  std::string line;
  if (!std::getline(in, line)) return "";
  std::istringstream words(line);
  std::string first;
  words >> first;
  return first;
}

// {"total_count": n} with `message` as the envelope's message and table line.
RunResult Done(const Run& run, int64_t count, const std::string& message) {
  jsonv::Object payload;
  payload.set("total_count", jsonv::Value(static_cast<long long>(count)));
  return Emit(run, jsonv::Value(std::move(payload)),
              {output::WithExitCode(0), output::WithMessage(message), output::WithTable(output::LineTable(message))});
}

// Resolves the paths, counts what can be removed, asks if the format is meant for a person, and
// then deletes. Counting comes first because the prompt and the final message both need the
// number.
RunResult Rm(const Run& run) {
  const std::string argument = run.args.empty() ? std::string() : run.args.front();
  const config::Config* cfg = run.ctx.config.get();
  // Paths are resolved against the stored data directory before counting, and the same list goes
  // to CountRemovable and Remove, so both work on the same targets.
  const std::vector<std::string> paths = data::ResolveRmPaths(cfg->DataCwd, argument);
  VORN_TRY_ASSIGN(auto count, data::CountRemovable(cfg, *run.ctx.client, paths));
  // Nothing to remove is not treated as an error: the command ends with total_count 0 and exit
  // code 0, without asking or deleting.
  if (count <= 0) return Done(run, 0, "no files found or no permission " + argument);

  // The enveloped formats skip the question, as a prompt would mix with output read by a program
  // and leave a script waiting for input. In those formats the deletion goes ahead without
  // confirmation.
  if (!Enveloped(run.ctx.format)) {
    std::ostream& out = run.ctx.out();
    // The prompt ends without a newline, so it needs the explicit flush to be visible before the
    // program waits for the answer.
    out << count << " file(s) you have permission to delete will be removed and cannot be recovered. "
        << "Confirm deletion? [y/N] " << std::flush;
    if (!data::ConfirmYes(ReadAnswer(run.ctx.in()))) {
      out << "deletion canceled\n" << std::flush;
      // An empty result ends the command: the cancel line is already printed, and no payload
      // follows it.
      return {};
    }
  }
  // A failure returns from here, so the message below is printed just when Remove has reported no
  // error. The count it shows is the one taken before the deletion.
  VORN_TRY(data::Remove(cfg, *run.ctx.client, paths, count));
  return Done(run, count, "deleting " + std::to_string(count) + " file(s) (including folders)");
}

}  // namespace

CommandDef DataRm() {
  return {.use = "rm <path>",
          .short_help = "Delete files or directories",
          .long_help = kLong,
          .args = SchemaAwareExactArgs(1),
          .schema = Spec,
          .run = Rm};
}

}  // namespace cmd
