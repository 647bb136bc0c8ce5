// vorn auth login (also vorn login): signs in with a personal access token.
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "auth/pat_login.h"
#include "auth/pat_signin.h"
#include "cmd/auth/shared.h"
#include "cmd/commands.h"
#include "codes/names.h"
#include "codes/try.h"
#include "config/config.h"
#include "config/login_time.h"
#include "config/token_store.h"
#include "output/text_form.h"
#include "platform/console.h"
#include "text/text_util.h"

namespace cmd {
namespace {

using text::TrimSpace;

// Signs the user in with a token and reports the resulting session. Login checks the method, lets
// ResolvePAT find a token, signs in, saves the config and only then builds the payload from that
// config. The order matters: the payload reads the fields after sign-in, and its saved value
// relies on the save having succeeded. For people, LoginRows turns the payload into labelled rows.
// Defs is the one source for both the flags and the schema parameters.
constexpr const char* kLong =
    "Login to VORN Cloud with a Personal Access Token (PAT).\n"
    "PAT is a long-lived credential issued on the Web (Profile -> Access Tokens), designed for CLI / CI / agent "
    "environments without a browser.\n"
    "\n"
    "Examples:\n"
    "  # Pass the PAT as the positional argument (highest precedence; VORN_PAT is not read)\n"
    "  vorn auth login vpat_xxxx --output json\n"
    "\n"
    "  # Pass the PAT with --token from an environment variable (bash/zsh)\n"
    "  vorn auth login --token \"$VORN_PAT\" --output json\n"
    "\n"
    "  # The same in Windows PowerShell 5\n"
    "  vorn auth login --token \"$env:VORN_PAT\" --output json\n"
    "\n"
    "  # No argument: reads VORN_PAT, else asks for a hidden paste\n"
    "  vorn auth login --output json";

constexpr const char* kSamplePAT = "vpat_3f9a2c1e...";

// Put into the payload only when the user ID is blank after sign-in; the wording does not change
// with the output language.
constexpr const char* kUserIDHint =
    "Ruzivar 数字 user_id 未解析；请确认 getLoginInfo 返回 user.id 且 Pathmate get_user_id 可用";

// The pat entry documents the positional argument, whose value is read from run.args. For
// show-secrets the flag has a dash and param_name gives the schema an underscore.
std::vector<FlagDef> Defs() {
  return {
      {.name = "pat",
       .shown = Shown::ParameterOnly,
       .type = "positional",
       .description =
           "Personal Access Token (positional, highest priority; when provided, VORN_PAT env variable is not read)",
       .example = kSamplePAT},
      {.name = "token",
       .shorthand = "t",
       .help = "Personal Access Token (PAT); if omitted, read interactively (no echo, recommended)",
       .description = "Personal Access Token (--token flag); alternative to positional arg, falls back to VORN_PAT env "
                      "variable then interactive hidden paste",
       .example = kSamplePAT},
      {.name = "show-secrets",
       .kind = FlagKind::Bool,
       .help = "Whether to show the full PAT",
       .param_name = "show_secrets",
       .description = "Whether to show the full PAT, masked by default",
       .schema_default = jsonv::Value(false)},
      {.name = "method",
       .shorthand = "m",
       .help = "Auth method; only PAT is supported, defaults to PAT when omitted",
       .text_default = "PAT",
       .description = "Authentication method; currently only PAT is supported, defaults to PAT if not specified",
       .schema_default = jsonv::Value("PAT")},
  };
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  schema::Spec s;
  s.version = "1.0";
  s.command = "auth login";
  s.description = "Login to VORN Cloud platform using a Personal Access Token (PAT)";
  s.parameters = Parameters(Defs());
  s.output_schema = schema::DataOutputSchema({
      {"username", {"string", "Logged-in username"}},
      {"token", {"string", "Personal Access Token (masked by default)"}},
      {"token_expires_at", {"string", "PAT expiration time (ISO8601), null if never expires"}},
      {"login_time", {"string", "Login time (ISO8601)"}},
      {"current_project", {"string", "Current project ID; defaults to the most recently used project, null if none"}},
      {"current_project_name", {"string", "Current project name; not returned when current_project is null"}},
      {"current_region", {"string", "Default region after login"}},
      {"available_regions", {"array", "List of available regions"}},
      {"saved", {"boolean", "Whether saved to local config"}},
  });
  s.examples = {
      {"Pass PAT directly as positional arg (highest priority, skips VORN_PAT)",
       "vorn auth login vpat_xxxx --output json"},
      {"Interactive hidden paste PAT login (recommended)", "vorn auth login --output json"},
      {"Pass PAT from environment variable (automation / CI)", "vorn auth login --token \"$VORN_PAT\" --output json"},
  };
  return s;
}

// null when the token never expires; otherwise the stored expiry as local time.
jsonv::Value TokenExpiresAtForOutput(const config::Config& cfg) {
  // A config without a stored expiry is reported in the same way as a token that never expires.
  if (!cfg.TokenExpiresAt) return jsonv::Value();
  std::string_view t = TrimSpace(*cfg.TokenExpiresAt);
  // Three stored forms mean no expiry: blank, the kNeverExpires marker, and a year of 9999. So
  // 9999-12-31T00:00:00Z gives null, while a date in 2030 is passed on to be normalized.
  if (t.empty() || t == config::kNeverExpires || t.starts_with("9999-")) return jsonv::Value();
  return jsonv::Value(config::NormalizeLoginTime(t));
}

// Only the exact value zh selects Chinese; whatever else is configured gets English.
std::string LoginMessage(std::string_view lang) { return lang == "zh" ? "登录成功" : "Login successful"; }

// Rows follow the order of kRows, not that of the payload, and a payload key missing from kRows is
// not shown. A new field therefore needs an entry there as well.
output::KVPairs LoginRows(const jsonv::Value& data, const std::string& lang) {
  static const std::pair<const char*, const char*> kRows[] = {
      {"username", "Username"},
      {"user_id", "User ID"},
      {"user_id_hint", "User ID Hint"},
      {"token", "Token"},
      {"token_expires_at", "Token Expires"},
      {"login_time", "Login Time"},
      {"saved", "Saved"},
      {"current_region", "Current Region"},
      {"current_project", "Current Project"},
      {"current_project_name", "Current Project Name"},
      {"available_regions", "Available Regions"},
  };
  output::KVPairs pairs;
  for (const auto& [key, label] : kRows) {
    const jsonv::Value* v = data.get(key);
    if (v == nullptr) continue;
    const std::string k = key;
    // Handled before the general null check, because here null carries a meaning. Further down the
    // row would be dropped instead of reading "Never expires".
    if (k == "token_expires_at") {
      if (v->is_null() || (v->is_string() && v->as_string().empty())) {
        pairs.emplace_back(label, lang == "zh" ? "永不过期" : "Never expires");
      } else {
        pairs.emplace_back(label, output::DefaultText(*v));
      }
      continue;
    }
    if (v->is_null()) continue;
    // Null was dropped just above; this also leaves out an empty or non-text name, so no label
    // stands without a value.
    if (k == "current_project_name" && (!v->is_string() || v->as_string().empty())) continue;
    if (k == "available_regions" && v->is_array()) {
      pairs.emplace_back(label, JoinItems(v->as_array()));
      continue;
    }
    if (k == "saved" && v->is_bool()) {
      pairs.emplace_back(label, v->as_bool() ? "true" : "false");
      continue;
    }
    pairs.emplace_back(label, output::DefaultText(*v));
  }
  return pairs;
}

// Asks for the token: the prompt on the error stream, then a hidden line from
// a terminal under standard input, or a plain line from the input stream;
// "" on any read failure.
std::string ReadPATInteractive(const Context& ctx) {
  // Pending output is written out first, so that it does not appear after the prompt, which goes
  // to another stream.
  ctx.out().flush();
  ctx.err() << "Paste your Personal Access Token: " << std::flush;
  // Both tests are needed. If the context has another input stream, the token must come from that
  // stream even when the process has a terminal; if standard input is a pipe or a file, there is
  // no echo to turn off.
  if (&ctx.in() == &std::cin && platform::IsTerminal(STDIN_FILENO)) {
    auto line = platform::ReadPasswordLine(STDIN_FILENO);
    // The Enter that ends a hidden line is not echoed, so the line break is written here, also
    // after a failed read.
    ctx.err() << "\n" << std::flush;
    return line ? std::string(TrimSpace(*line)) : std::string();
  }
  std::string line;
  // Fails at the end of input with nothing read; a last line without a line end still counts.
  if (!std::getline(ctx.in(), line)) return "";
  // Input with Windows line ends leaves a carriage return after getline; it must not become part
  // of the token.
  std::erase(line, '\r');
  return std::string(TrimSpace(line));
}

// The token from the first source that has one: the argument, --token,
// VORN_PAT, then the prompt.
std::string ResolvePAT(const Run& run) {
  // A blank value counts as absent at each step: an argument of spaces with --token vpat_x
  // resolves to vpat_x. The argument is optional, so args may be empty.
  if (!run.args.empty()) {
    if (auto t = TrimSpace(run.args[0]); !t.empty()) return std::string(t);
  }
  // Kept in a named string because the trimmed result is a view into it and must not outlive it.
  const std::string flag = ReadStringFlag(run.command, "token");
  if (auto t = TrimSpace(flag); !t.empty()) return std::string(t);
  // getenv returns null for an unset variable, which must be ruled out before the text is trimmed.
  if (const char* env = std::getenv("VORN_PAT"); env != nullptr) {
    if (auto t = TrimSpace(env); !t.empty()) return std::string(t);
  }
  return ReadPATInteractive(run.ctx);
}

RunResult Login(const Run& run) {
  Context& ctx = run.ctx;
  config::Config& cfg = *ctx.config;
  const std::string method = ReadStringFlag(run.command, "method");
  // The match is exact, so "pat" in lower case is refused, while an empty method passes as the
  // default. Checking before ResolvePAT means a wrong method fails without asking for a token.
  if (!method.empty() && method != "PAT") {
    return tl::unexpected(Fail(codes::kAuthMissingParameter, "unsupported method: " + method));
  }
  const std::string pat = ResolvePAT(run);
  // Reached when all sources were blank or the prompt could not be read; no sign-in is attempted.
  if (pat.empty()) return tl::unexpected(Fail(codes::kAuthMissingParameter, "pat is empty"));

  // An error returns from here, before Save, so a failed sign-in does not reach the write below.
  // Warnings go to the context and do not fail the login.
  VORN_TRY_ASSIGN(const auto signed_in,
                  auth::SignInWithPAT(cfg, *ctx.tokens, *ctx.client, pat,
                                      [&ctx](const std::string& text) { ctx.Warn(text); }));
  // A login that cannot be written down is no login: the next command would
  // find the old session (or none).
  if (auto saved = config::Save(cfg); !saved) {
    return tl::unexpected(Fail(codes::kConfigWriteFailed, "save config: " + saved.error()));
  }

  const bool show = run.command.GetBool("show-secrets");
  const std::string lang = AuthOutputLang(cfg);
  jsonv::Object payload = jsonv::Object::Map();
  payload.set("username", cfg.CurrentUser);
  const std::string user_id(TrimSpace(cfg.UserID));
  payload.set("user_id", user_id);
  // The ID is set even when empty, so the key is present in either case and the hint explains the
  // blank.
  if (user_id.empty()) payload.set("user_id_hint", kUserIDHint);
  // The token passes through MaskPAT with the --show-secrets choice; the plain value should not be
  // put into the payload directly.
  payload.set("token", auth::MaskPAT(pat, show, lang));
  payload.set("token_expires_at", TokenExpiresAtForOutput(cfg));
  payload.set("login_time", cfg.LoginTime);
  payload.set("current_region", cfg.CurrentRegion);
  jsonv::Array regions;
  for (const auto& r : cfg.AvailableRegions) regions.emplace_back(r);
  payload.set("available_regions", jsonv::Value(std::move(regions)));
  payload.set("current_project", cfg.CurrentProject);
  const std::string& project_name = signed_in.project_name;
  // The name needs both a current project and a name from the sign-in. Otherwise it is null, and
  // LoginRows leaves the row out.
  payload.set("current_project_name", !cfg.CurrentProject.empty() && !project_name.empty()
                                          ? jsonv::Value(project_name)
                                          : jsonv::Value());
  // Can be a constant, since a failed save has already returned above.
  payload.set("saved", true);

  const std::string message = LoginMessage(lang);
  return Emit(run, jsonv::Value(std::move(payload)),
              {output::WithLang(lang), output::WithExitCode(0), output::WithMessage(message),
               output::WithTable([message, lang](std::ostream& w, const jsonv::Value& data) {
                 return RenderMessageTable(w, data, message,
                                           [&lang](const jsonv::Value& d) { return LoginRows(d, lang); });
               })});
}

}  // namespace

// MaximumNArgs(1) also allows no argument at all, which is what leads ResolvePAT on to the flag,
// the environment and the prompt.
CommandDef AuthLogin() {
  return {.use = "login [PAT]",
          .short_help = "Login to VORN Cloud with a Personal Access Token (PAT)",
          .long_help = kLong,
          .args = cli::MaximumNArgs(1),
          .flags = Flags,
          .schema = Spec,
          .schema_key = "auth login",
          .run = Login};
}

}  // namespace cmd
