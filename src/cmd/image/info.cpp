// vorn image info: one image's details, found by name or URL among the
// project's private images or in the public library.
#include <ostream>

#include "cmd/commands.h"
#include "cmd/image/shared.h"
#include "cmd/input.h"
#include "cmd/payload.h"
#include "codes/names.h"
#include "codes/try.h"
#include "image/detail.h"
#include "image/list.h"
#include "output/width.h"

namespace cmd {
namespace {

// The look-up reads this one page of records.
constexpr int64_t kLookupPageSize = 10;

// The two examples with inner quotes are raw string literals, so their quotes and backslashes
// reach the help text exactly as a user has to type them.
constexpr const char* kJSONFileExample = "vorn image info --json @params.json --output json";
constexpr const char* kJSONWindowsExample =
    R"(vorn image info --json "{\"name\":\"Hellodemo\",\"public\":true}" --output json)";
constexpr const char* kJSONShellExample = R"(vorn image info --json '{"name":"Hellodemo","public":true}' --output json)";

// The first literal is wrapped in std::string because two character pointers cannot be added;
// every later + then appends to a string.
std::string LongHelp() {
  return std::string("Query image details by name (-n) or URL (-u); -p queries the public library.\n"
                     "At least one of -n/--name or -u/--url is required.\n\n") +
         kImageIOHelp +
         "\n\nExamples:\n"
         "  vorn image info -n Hellodemo\n"
         "  vorn image info -u " + kImageURLExample + "\n"
         "  vorn image info -n Hellodemo -p --output json\n" +
         ImageJSONExampleLines(kJSONFileExample, kJSONWindowsExample, kJSONShellExample);
}

// This one list feeds both the parser flags (Flags) and the schema parameters (Spec), so a flag
// changed here changes in both.
std::vector<FlagDef> Defs() {
  return {{.name = "name",
           .shorthand = "n",
           .help = "Query details of the image with the given name",
           .description = "Image name (one of -n/--name or -u/--url is required)",
           .example = "Hellodemo"},
          {.name = "url",
           .shorthand = "u",
           .help = "Query details of the image with the given URL",
           .description = "Image URL (one of -n/--name or -u/--url is required)",
           .example = kImageURLExample},
          {.name = "public",
           .shorthand = "p",
           .kind = FlagKind::Bool,
           .help = "Query details of an image in the public library",
           .description = "Query an image in the public library",
           .schema_default = jsonv::Value(false)}};
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

// The output fields are written out by hand, not derived from the payload type, so they have to be
// kept in step with what the detail's ToJSON emits.
schema::Spec Spec() {
  return {.version = "1.0",
          .command = "image info",
          .description = "Query image details by name or URL (-p for the public library)",
          .parameters = Parameters(Defs()),
          .output_schema = schema::DataOutputSchema({
              {"name", {"string", "Image name"}},
              {"url", {"string", "Image URL"}},
              {"build_type", {"string", "Build type (platform-based / network-based / container snapshot)"}},
              {"tags", {"string", "Image tags"}},
              {"prog_env", {"string", "Programming environment (jupyter/workflow/vscode)"}},
              {"size", {"string", "Human-readable image size"}},
              {"language", {"string", "Programming language"}},
              {"creator", {"string", "Creator"}},
              {"create_time", {"string", "Creation time"}},
              {"update_time", {"string", "Update time"}},
              {"version", {"string", "Current version"}},
              {"description", {"string", "Image description"}},
              {"tools", {"object", "Tool packages keyed by language; each value is a list of name==version"}},
              {"build_script", {"string", "Build bash script"}},
          }),
          .examples = {
              {"Query private image details by name", "vorn image info -n Hellodemo --output json"},
              {"Query public library image details", "vorn image info -n Hellodemo -p --output json"},
              {"JSON file input (cross-shell universal)", kJSONFileExample},
              {"JSON input (Windows cmd/PowerShell, escaped inner quotes)", kJSONWindowsExample},
              {"JSON input (Linux/macOS Bash, zsh)", kJSONShellExample},
          }};
}

// The labelled lines of the details; server text is cleaned for the
// terminal (the description and the build script keep their line breaks).
output::TableFunc InfoTable(const image::InfoPayload& p) {
  // The payload is captured by value, so the returned function stays valid whatever happens to the
  // caller's object. The JSON argument is unnamed because the table is drawn from the typed
  // payload alone.
  return [p](std::ostream& w, const jsonv::Value&) -> output::EmitResult {
    // Every value passes through SanitizeText here, but the label is written as given, so a label
    // that contains server text must be cleaned by the caller.
    auto line = [&w](const char* label, const std::string& value, text::Keep keep = text::Keep::Line) {
      w << label << "：" << text::SanitizeText(value, keep) << "\n";
    };
    line("镜像名称", p.Name);
    line("URL", p.URL);
    line("构建方式", p.BuildType);
    line("标签", p.Tags);
    line("编程环境", p.ProgEnv);
    line("镜像大小", p.Size);
    line("语言", p.Language);
    line("创建人", p.Creator);
    line("创建时间", p.CreateTime);
    // Update time, origin and build script are skipped when empty; the other fixed fields print
    // their label even without a value.
    if (!p.UpdateTime.empty()) line("更新时间", p.UpdateTime);
    line("当前版本", p.Version);
    if (!p.Origin.empty()) line("镜像来源", p.Origin);
    line("描述", p.Description, text::Keep::Lines);
    for (const auto& [lang, entries] : p.Tools) {
      std::string joined;
      // The separator depends on whether anything has been joined yet, so "a==1" and "b==2" become
      // "a==1 b==2" with no leading blank.
      for (const auto& e : entries) joined += (joined.empty() ? "" : " ") + e;
      // The language name comes from the payload and ends up in the label, so it is sanitized
      // here. The temporary string behind c_str() lives until the end of this statement, which
      // covers the call.
      line(("工具包（" + text::SanitizeText(lang, text::Keep::Line) + "）及版本").c_str(), joined);
    }
    if (!p.BuildScript.empty()) line("bash指令", p.BuildScript, text::Keep::Lines);
    return {};
  };
}

// Resolves the input, fetches one page of list records, picks the matching record from it and then
// fetches that record's details. Each step returns its own error, so a later request is sent only
// when the earlier steps succeeded.
RunResult RunImageInfo(const Run& run, const std::string& project) {
  params::FlagValues values;
  PutFlag(values, run.command, "name", Put::Always);
  PutFlag(values, run.command, "url", Put::Always);
  // Put only when true, so that an unset --public does not enter the map as false and compete with
  // a "public" value from the --json input.
  PutFlag(values, run.command, "public", Put::IfTrue);
  VORN_TRY_ASSIGN(auto merged, MergeInput(run.command, values));
  const std::string name = TextOf(merged, "name");
  const std::string url = TextOf(merged, "url");
  const bool is_public = ImageInputBool(merged, "public");
  // Checked after the merge, so a name or URL given through --json satisfies the rule just as the
  // flags do. No request has been sent at this point.
  if (name.empty() && url.empty()) return tl::unexpected(codes::Error(codes::New(codes::kImageNameOrURLMissing)));

  client::Client& c = *run.ctx.client;
  const image::ListRequest lookup = image::BuildImageListParams(project, is_public, url, name, 1, kLookupPageSize);
  auto page = image::FetchImageListPage(c, lookup, is_public);
  if (!page) {
    return tl::unexpected(
        Fail(is_public ? codes::kPublicImageQueryFailed : codes::kImageListFailed, page.error().Text()));
  }
  jsonv::Array records = std::move(page->records);
  // Only public records get this extra filter by name and URL; private ones go to the selection
  // below as the server returned them.
  if (is_public) records = image::FilterPublicImageRecordsByName(std::move(records), name, url);
  // The result is a pointer obtained from records, so records must stay alive and unchanged until
  // FetchImageDetail below has used it. Null means that no record matched, which becomes the
  // not-found error.
  const jsonv::Object* record = image::GetImageDetailData(records, name, url, is_public);
  if (record == nullptr) return tl::unexpected(codes::Error(image::ImageNotFound(name, url, is_public)));

  VORN_TRY_ASSIGN(auto detail, image::FetchImageDetail(c, *record, name, is_public));
  // The same detail supplies both forms of output: its JSON as the data and the labelled lines
  // through the table function.
  return Emit(run, detail.ToJSON(), {output::WithExitCode(0), output::WithTable(InfoTable(detail))});
}

// The project is resolved before any input is read, so a missing project is reported ahead of a
// missing name or URL.
RunResult Info(const Run& run) {
  VORN_TRY_ASSIGN(auto project, ImageProject(run));
  return RunImageInfo(run, project);
}

}  // namespace

CommandDef ImageInfo() {
  return {.use = "info",
          .short_help = "Query image details",
          .long_help = LongHelp(),
          .args = cli::NoArgs(),
          .flags = Flags,
          .schema = Spec,
          .run = Info};
}

}  // namespace cmd
