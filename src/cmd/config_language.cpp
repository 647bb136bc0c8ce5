// vorn config language [zh|en]: shows or switches the display language kept
// in the local configuration file.

#include <memory>
#include <ostream>

#include "cmd/config_commands.h"
#include "cmd/registry.h"
#include "config/config.h"
#include "text/text_util.h"
#include "output/table.h"
#include "output/text_form.h"
#include "params/json_input.h"
#include "params/merge_error.h"
#include "schema/schema.h"

namespace cmd {
namespace {

// Language is consulted first, then Lang, then the fixed "zh". A record with only Lang set to "en"
// therefore counts as English.
std::string InForce(const config::Config& cfg) {
  if (!cfg.Language.empty()) return cfg.Language;
  if (!cfg.Lang.empty()) return cfg.Lang;
  return "zh";
}

// A missing member and one that is not text both read as empty, so the renderer can use the result
// without checking for null.
std::string TextMember(const jsonv::Object& o, std::string_view key) {
  const jsonv::Value* v = o.find(key);
  return v != nullptr && v->is_string() ? v->as_string() : std::string();
}

// Joins the code and its name: "zh" gives "zh (简体中文)".
std::string Labelled(const std::string& code) { return code + " (" + LanguageName(code) + ")"; }

// Answers schema requests first, then resolves the requested language, and only then reads or
// changes the record. Without a language it reports the current one; with one it stores, saves and
// reports the change.
RunResult RunConfigLanguage(Context& ctx, cli::Command& c, const std::vector<std::string>& args) {
  // A handled schema or describe request ends the run as a success here. It stands before the
  // configuration check, so it does not need a loaded configuration.
  if (HandleSchemaOrDescribe(c)) return {};
  // Guards the dereference of ctx.config further down.
  if (!ctx.config) return tl::unexpected(Fail(99999, "config not loaded"));
  // Runs before any change to the record, so a rejected language leaves both the memory copy and
  // the file alone.
  auto requested = ResolveConfigLanguage(c, args);
  if (!requested) return tl::unexpected(requested.error());
  const std::string format = OutputFormat(c, ctx);
  config::Config& cfg = *ctx.config;

  if (!requested->has_value()) {
    const std::string current = InForce(cfg);
    jsonv::Object data;
    data.set("_mode", "query");
    // Read back by RenderConfigLanguageTable to pick the layout; the query form has no
    // previous_language member.
    data.set("current_language", current);
    data.set("language_name", LanguageName(current));
    return output::Emit(jsonv::Value(std::move(data)),
                        {output::WithOutput(format), output::WithLang(current), output::WithExitCode(0),
                         output::WithMessage(current == "en" ? "Query successful" : "查询成功"),
                         output::WithTable(RenderConfigLanguageTable)});
  }

  // Taken before the assignments, since InForce would return the new language after them.
  const std::string previous = InForce(cfg);
  const std::string next = **requested;
  // Both fields get the same code, so InForce and readers of Lang alone, such as the client
  // session, agree. Writing only Lang would have no effect on InForce while Language is set.
  cfg.Lang = next;
  cfg.Language = next;
  // Nothing is emitted unless the save succeeds; the failure reason travels in the error's detail.
  if (auto saved = config::Save(cfg); !saved) {
    return tl::unexpected(codes::Error(codes::New(90003, codes::ErrorDetail("save config: " + saved.error()))));
  }
  jsonv::Object data;
  data.set("_mode", "set");
  data.set("previous_language", previous);
  data.set("current_language", next);
  data.set("language_name", LanguageName(next));
  // Language and message follow the new setting, not the one in force when the command started.
  return output::Emit(jsonv::Value(std::move(data)),
                      {output::WithOutput(format), output::WithLang(next), output::WithExitCode(0),
                       output::WithMessage(next == "en" ? "Language switched successfully" : "语言切换成功"),
                       output::WithTable(RenderConfigLanguageTable)});
}

}  // namespace

// Only the exact text "en" gives the English name; the Chinese name is the fallback, matching the
// "zh" fallback in InForce.
std::string LanguageName(const std::string& code) { return code == "en" ? "English" : "简体中文"; }

// Returns one of three outcomes: an accepted code, an empty optional for the query form, or an
// error. Only "zh" and "en" can come back as a code.
tl::expected<std::optional<std::string>, codes::Error> ResolveConfigLanguage(const cli::Command& command,
                                                                             const std::vector<std::string>& args) {
  // With no argument the flag value is empty text, which ends as the query form unless the JSON
  // input names a language.
  const std::string positional = args.empty() ? std::string() : args[0];
  params::FlagValues flags;
  flags.set("language", positional);
  // The --json text and the argument are combined here, so the checks below apply to a language
  // from either source.
  auto merged = params::MergeJSONInput(command.GetString("json"), flags);
  if (!merged) return tl::unexpected(codes::Error(params::MergeFailure(2, merged.error(), params::Wording::English)));
  const jsonv::Value* lang = merged->find("language");
  // JSON input with "language": null behaves like input without the member.
  if (lang == nullptr || lang->is_null()) return std::optional<std::string>();
  // JSON can carry a number or a list here, which must be turned away before as_string is called.
  if (!lang->is_string()) {
    jsonv::Object details = jsonv::Object::Map();
    details.set("error", "language parameter must be a string");
    details.set("detail_message_zh", "请传入 zh 或 en");
    details.set("detail_message_en", "Please pass zh or en");
    return tl::unexpected(codes::Error(codes::New(90001, jsonv::Value(std::move(details)))));
  }
  // Normalising comes before the comparison, so " En" matches "en".
  std::string want = text::LowerUnicode(text::TrimSpace(lang->as_string()));
  // Tested after trimming, so an argument of blanks alone asks for the current setting instead of
  // raising the unsupported-language error.
  if (want.empty()) return std::optional<std::string>();
  if (want == "zh" || want == "en") return std::optional<std::string>(want);
  // Carries the normalised text and a message in each language, so the reader of the error can
  // pick one.
  jsonv::Object details = jsonv::Object::Map();
  details.set("language", want);
  details.set("detail_message_zh", "不支持的语言：" + want);
  details.set("detail_message_en", "Unsupported language: " + want);
  return tl::unexpected(codes::Error(codes::New(90002, jsonv::Value(std::move(details)))));
}

// Draws two rows and a confirmation line for the set form, and one row for the query form. Other
// payload types are printed as text so that the output is not lost.
output::EmitResult RenderConfigLanguageTable(std::ostream& w, const jsonv::Value& data) {
  if (!data.is_object()) {
    w << output::DefaultText(data) << "\n";
    return {};
  }
  const jsonv::Object& o = data.as_object();
  const std::string current = TextMember(o, "current_language");
  // The layout depends on _mode alone; a payload without it is drawn as a query.
  if (TextMember(o, "_mode") == "set") {
    output::RenderKVTableNoHeader(w,
                                  {{"Previous Language", Labelled(TextMember(o, "previous_language"))},
                                   {"Current Language", Labelled(current)}},
                                  80);
    const std::string name = TextMember(o, "language_name");
    // Chosen by the new language, so the confirmation can be read by whoever asked for the switch.
    if (current == "en") {
      w << "✔ Language switched to " << name << "\n";
    } else {
      w << "✔ 界面语言已切换为 " << name << "\n";
    }
    return {};
  }
  output::RenderKVTableNoHeader(w, {{"Current Language", Labelled(current)}}, 80);
  return {};
}

}  // namespace cmd

// Registers the same command twice over: as a runnable command under the config group, and as a
// schema entry. The parameter text, the allowed values and the limit on arguments are written
// separately, so a change to one has to be carried to the others.
VORN_REGISTER_COMMANDS(config_language) {
  cli::Command& group = cmd::Group(root, "config", "CLI configuration management");
  auto c = std::make_unique<cli::Command>();
  c->use = "language [zh|en]";
  c->short_help = "Switch CLI display language (Chinese / English)";
  c->long_help =
      "Switch the CLI display language between Chinese (zh) and English (en).\n"
      "\n"
      "This command only updates the local config file (~/.vorn/config.yaml); no backend\n"
      "API is called. Omit the language argument to show the current setting.\n"
      "\n"
      "Examples:\n"
      "  vorn config language zh\n"
      "  vorn config language en\n"
      "  vorn config language";
  // Zero arguments must stay legal, because that is how the current setting is shown.
  c->args = cli::MaximumNArgs(1);
  c->run = cmd::Bind(cmd::RunConfigLanguage);
  // Ownership passes to the group here, so every field of the command has to be set before this
  // line.
  group.AddCommand(std::move(c));

  schema::Parameter language;
  language.name = "language";
  language.type = "string";
  // Optional, in line with the argument limit above.
  language.required = false;
  language.description = "Target language (zh Chinese / en English); omit to show current language";
  language.enum_values = {"zh", "en"};
  language.example = "en";
  // Lists the members of both forms; previous_language appears only after a switch, and the
  // internal _mode member is not described.
  jsonv::Object out;
  out.set("previous_language", "string");
  out.set("current_language", "string");
  out.set("language_name", "string");
  // The schema is filed under the full command path, so this text must change together with the
  // group name or the use line.
  schema::Register("config language",
                   schema::Spec{.command = "config language",
                                .description = "Switch CLI display language (Chinese / English); updates local config only",
                                .parameters = {language},
                                .output_schema = jsonv::Value(std::move(out))});
}
