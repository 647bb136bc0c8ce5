// vorn auth logout (also vorn logout): ends the session and clears its local state.
#include <cstdlib>
#include <ctime>

#include "auth/logout.h"
#include "cmd/auth/shared.h"
#include "cmd/commands.h"
#include "cmd/input.h"
#include "codes/names.h"
#include "codes/try.h"
#include "config/config.h"
#include "output/text_form.h"
#include "text/text_util.h"
#include "timefmt/timefmt.h"

namespace cmd {
namespace {

constexpr const char* kShort = "Logout the current user and clear local token and session state";

// This one list feeds both Flags and Spec, so a flag added or changed here changes on the command
// line and in the schema's parameters together.
std::vector<FlagDef> Defs() {
  return {{.name = "purge",
           .kind = FlagKind::Bool,
           .help = "Whether to completely remove the local user entry",
           .description = "Whether to completely delete the local user entry",
           .schema_default = jsonv::Value(false),
           .example = "true"}};
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  schema::Spec s;
  s.version = "1.0";
  s.command = "auth logout";
  s.description = kShort;
  s.parameters = Parameters(Defs());
  s.output_schema = schema::DataOutputSchema({
      {"logged_out_user", {"string", "The logged-out username"}},
      {"purged", {"boolean", "Whether the local user entry was completely deleted"}},
      {"cleared_context", {"array", "List of local state fields cleared"}},
      {"logout_time", {"string", "Logout time (ISO8601)"}},
  });
  s.examples = {
      {"Logout current user", "vorn auth logout --output json"},
      {"Logout and completely purge current user", "vorn auth logout --purge --output json"},
  };
  return s;
}

std::string LogoutMessage(bool logged_in, std::string_view lang) {
  if (logged_in) return lang == "zh" ? "退出登录成功" : "Logout successful";
  return lang == "zh" ? "当前未登录，无需退出" : "Not logged in; no logout needed";
}

// Rows come out in the order of kRows, not in the order the payload was filled, and a key the
// object lacks gets no row. The keys must match the names Logout sets, since a mismatch would
// silently drop the row. With no user logged out, logged_out_user is empty and the table starts at
// Purged.
output::KVPairs LogoutRows(const jsonv::Value& data) {
  static const std::pair<const char*, const char*> kRows[] = {
      {"logged_out_user", "Logged Out User"},
      {"purged", "Purged"},
      {"cleared_context", "Cleared Context"},
      {"logout_time", "Logout Time"},
  };
  output::KVPairs pairs;
  for (const auto& [key, label] : kRows) {
    const jsonv::Value* v = data.get(key);
    if (v == nullptr) continue;
    const std::string k = key;
    if (k == "logged_out_user" && (!v->is_string() || v->as_string().empty())) continue;
    // An empty list still makes a row, with empty text, because JoinItems returns "" for it.
    if (k == "cleared_context" && v->is_array()) {
      pairs.emplace_back(label, JoinItems(v->as_array()));
      continue;
    }
    pairs.emplace_back(label, output::DefaultText(*v));
  }
  return pairs;
}

// The effective --purge: the flag (when given on the command line) over the
// --json input's `purge`.
tl::expected<bool, codes::Error> ResolvePurge(const cli::Command& c) {
  params::FlagValues values = jsonv::Object::Map();
  // IfChanged keeps the flag's default false out of the values. Otherwise that default would stand
  // over a `purge` of true in the JSON input.
  PutFlag(values, c, "purge", Put::IfChanged);
  VORN_TRY_ASSIGN(const jsonv::Object merged,
                  MergeInput(c, values, codes::kAuthParameterError, params::Wording::English));
  const jsonv::Value* v = merged.find("purge");
  if (v == nullptr) return false;
  if (v->is_bool()) return v->as_bool();
  // Text is accepted as well as a real boolean: " TRUE " is trimmed and lowered to "true" and
  // gives true. Other text, such as "yes" or "1", and other types such as a number or null fall
  // through to the error.
  if (v->is_string()) {
    const std::string t = text::LowerASCII(text::TrimSpace(v->as_string()));
    if (t == "true") return true;
    if (t == "false") return false;
  }
  return tl::unexpected(Fail(codes::kAuthParameterError, "purge must be a boolean"));
}

RunResult Logout(const Run& run) {
  const Context& ctx = run.ctx;
  const std::string lang = AuthOutputLang(*ctx.config);
  // Purge is settled before auth::Logout runs, so a bad value ends the command with the session
  // still untouched.
  VORN_TRY_ASSIGN(const bool purge, ResolvePurge(run.command));
  // The callback passes warning texts from the logout on to the context's Warn. An error result
  // returns here, before a payload is built.
  VORN_TRY_ASSIGN(const auto out, auth::Logout(*ctx.config, *ctx.tokens, *ctx.client, purge,
                                                [&ctx](const std::string& text) { ctx.Warn(text); }));

  jsonv::Array cleared;
  for (const auto& field : out.cleared) cleared.emplace_back(field);
  // The wording follows out.logged_in. Having no session is not an error: that case also emits a
  // payload and exit code 0.
  const std::string message = LogoutMessage(out.logged_in, lang);
  jsonv::Object payload = jsonv::Object::Map();
  payload.set("logged_out_user", out.user);
  payload.set("purged", purge);
  payload.set("cleared_context", jsonv::Value(std::move(cleared)));
  payload.set("logout_time", timefmt::FormatLocal(std::time(nullptr)));
  return Emit(run, jsonv::Value(std::move(payload)),
              {output::WithLang(lang), output::WithExitCode(0), output::WithMessage(message),
               output::WithTable([message](std::ostream& w, const jsonv::Value& data) {
                 return RenderMessageTable(w, data, message, LogoutRows);
               })});
}

}  // namespace

// Ties the parts above into one command: Flags declares the options, Spec describes them and
// Logout does the work. The schema key is the same text as the command name set in Spec.
CommandDef AuthLogout() {
  return {.use = "logout",
          .short_help = kShort,
          .long_help = "Logout the current user and clear local token and session state.\n"
                       "\n"
                       "Examples:\n"
                       "  vorn auth logout\n"
                       "  vorn auth logout --purge --output json",
          .args = cli::ArbitraryArgs(),
          .flags = Flags,
          .schema = Spec,
          .schema_key = "auth logout",
          .run = Logout};
}

}  // namespace cmd
