// vorn config language [zh|en]: shows or switches the display language kept
// in the local configuration file.
#include <ostream>

#include "cmd/commands.h"
#include "cmd/config/shared.h"
#include "cmd/input.h"
#include "cmd/payload.h"
#include "codes/names.h"
#include "codes/try.h"
#include "config/config.h"
#include "output/table.h"
#include "output/text_form.h"
#include "text/text_util.h"

namespace cmd {
namespace {

constexpr const char* kLong =
    "Switch the CLI display language between Chinese (zh) and English (en).\n"
    "\n"
    "This command only updates the local config file (~/.vorn/config.yaml); no backend\n"
    "API is called. Omit the language argument to show the current setting.\n"
    "\n"
    "Examples:\n"
    "  vorn config language zh\n"
    "  vorn config language en\n"
    "  vorn config language";

// The language parameter is not marked required, because leaving it out selects the query form.
schema::Spec Spec() {
  return {.command = "config language",
          .description = "Switch CLI display language (Chinese / English); updates local config only",
          .parameters = {{.name = "language",
                          .type = "string",
                          .description = "Target language (zh Chinese / en English); omit to show current language",
                          .enum_values = {"zh", "en"},
                          .example = "en"}},
          .output_schema = schema::TypeMap(
              {{"previous_language", "string"}, {"current_language", "string"}, {"language_name", "string"}})};
}

// Language wins over Lang, and "zh" applies when both are empty. With Language empty and Lang "en"
// the result is "en"; with Language "zh" and Lang "en" it is "zh".
std::string InForce(const config::Config& cfg) {
  if (!cfg.Language.empty()) return cfg.Language;
  if (!cfg.Lang.empty()) return cfg.Lang;
  return "zh";
}

// "en" becomes "en (English)". A code other than "en", even an empty one, gets the Chinese name,
// since LanguageName tells only these two cases apart.
std::string Labelled(const std::string& code) { return code + " (" + LanguageName(code) + ")"; }

// Has two forms, chosen by what ResolveConfigLanguage returns: no language means report the
// current one without saving, a language means store it and report the change.
RunResult Language(const Run& run) {
  // Resolved before the record is touched, so an unreadable or unsupported language returns here
  // with the configuration unchanged.
  VORN_TRY_ASSIGN(auto requested, ResolveConfigLanguage(run.command, run.args));
  config::Config& cfg = *run.ctx.config;

  if (!requested.has_value()) {
    const std::string current = InForce(cfg);
    jsonv::Object data;
    // _mode tells RenderConfigLanguageTable which of the two layouts to draw; it must match the
    // text compared there.
    data.set("_mode", "query");
    data.set("current_language", current);
    data.set("language_name", LanguageName(current));
    return Emit(run, jsonv::Value(std::move(data)),
                {output::WithLang(current), output::WithExitCode(0),
                 output::WithMessage(current == "en" ? "Query successful" : "查询成功"),
                 output::WithTable(RenderConfigLanguageTable)});
  }

  // Must be read before the two assignments below, or the answer would give the new language as
  // the previous one.
  const std::string previous = InForce(cfg);
  const std::string next = *requested;
  // Both fields are written because they are read separately: InForce looks at Language first,
  // while the client session built in NewContext sends Lang. Setting only one could leave them
  // disagreeing.
  cfg.Lang = next;
  cfg.Language = next;
  // The switch is announced only once it is on disk; a failed save ends the run with the
  // configuration-write error instead.
  if (auto saved = config::Save(cfg); !saved) {
    return tl::unexpected(Fail(codes::kConfigWriteFailed, "save config: " + saved.error()));
  }
  jsonv::Object data;
  data.set("_mode", "set");
  data.set("previous_language", previous);
  data.set("current_language", next);
  data.set("language_name", LanguageName(next));
  // The answer already uses the new language, for the envelope and for the message, so switching
  // to "en" is confirmed in English.
  return Emit(run, jsonv::Value(std::move(data)),
              {output::WithLang(next), output::WithExitCode(0),
               output::WithMessage(next == "en" ? "Language switched successfully" : "语言切换成功"),
               output::WithTable(RenderConfigLanguageTable)});
}

}  // namespace

std::string LanguageName(const std::string& code) { return code == "en" ? "English" : "简体中文"; }

// Merges the positional argument with the command's other input, then narrows the result to "zh",
// "en" or no language. Callers can therefore store a returned value without checking it again.
tl::expected<std::optional<std::string>, codes::Error> ResolveConfigLanguage(const cli::Command& command,
                                                                             const std::vector<std::string>& args) {
  // A missing argument enters the merge as empty text. If the merge supplies nothing else, the
  // emptiness check after trimming turns it into the query form.
  const std::string positional = args.empty() ? std::string() : args[0];
  params::FlagValues flags;
  flags.set("language", positional);
  VORN_TRY_ASSIGN(auto merged, MergeInput(command, flags, codes::kInvalidInput, params::Wording::English));
  const jsonv::Value* lang = merged.find("language");
  // A missing member and an explicit null both mean that no language was asked for, which is not
  // an error.
  if (lang == nullptr || lang->is_null()) return std::optional<std::string>();
  // Reached by input such as a number or a boolean; as_string below needs this check first.
  if (!lang->is_string()) {
    jsonv::Object details = jsonv::Object::Map();
    details.set("error", "language parameter must be a string");
    details.set("detail_message_zh", "请传入 zh 或 en");
    details.set("detail_message_en", "Please pass zh or en");
    return tl::unexpected(codes::Error(codes::New(codes::kLanguageBadFormat, jsonv::Value(std::move(details)))));
  }
  // Case and surrounding blanks are forgiven: " EN " becomes "en" and is accepted.
  std::string want = text::LowerUnicode(text::TrimSpace(lang->as_string()));
  // Text made only of blanks counts as no language, so it shows the current setting rather than
  // failing.
  if (want.empty()) return std::optional<std::string>();
  if (want == "zh" || want == "en") return std::optional<std::string>(want);
  // The error quotes the trimmed, lower-cased text, so " FR " is reported as "fr".
  jsonv::Object details = jsonv::Object::Map();
  details.set("language", want);
  details.set("detail_message_zh", "不支持的语言：" + want);
  details.set("detail_message_en", "Unsupported language: " + want);
  return tl::unexpected(codes::Error(codes::New(codes::kLanguageUnsupported, jsonv::Value(std::move(details)))));
}

output::EmitResult RenderConfigLanguageTable(std::ostream& w, const jsonv::Value& data) {
  // A payload that is not an object is printed as plain text and still counts as success, unlike
  // in RenderConfigShowTable, which returns an error.
  if (!data.is_object()) {
    w << output::DefaultText(data) << "\n";
    return {};
  }
  const jsonv::Object& o = data.as_object();
  const std::string current = TextOf(o, "current_language");
  // Only the set form carries previous_language, so a payload with another mode, or none, falls
  // through to the single-row table.
  if (TextOf(o, "_mode") == "set") {
    output::RenderKVTableNoHeader(w,
                                  {{"Previous Language", Labelled(TextOf(o, "previous_language"))},
                                   {"Current Language", Labelled(current)}},
                                  80);
    const std::string name = TextOf(o, "language_name");
    // The closing line is written in the language just switched to, not in the previous one.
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

// At most one argument rather than exactly one, so that the bare command reaches the query form.
CommandDef ConfigLanguage() {
  return {.use = "language [zh|en]",
          .short_help = "Switch CLI display language (Chinese / English)",
          .long_help = kLong,
          .args = cli::MaximumNArgs(1),
          .schema = Spec,
          .run = Language};
}

}  // namespace cmd
