// vorn auth (group), vorn auth login|logout and the top-level vorn login|logout.
#include "cmd/auth.h"

#include <memory>

#include "cmd/registry.h"
#include "schema/schema.h"

namespace cmd {
namespace {

// Builds the login and logout commands and puts them into the command tree twice, under the auth
// group and at the top level. The two New functions make a fresh command on each call, with its
// flags and a bound run body, so both places behave alike. The two Spec functions describe the
// same commands for the schema registry. Flags and schema parameters are written out separately
// here, so a change to one has to be repeated in the other.
constexpr const char* kLoginShort = "Login to VORN Cloud with a Personal Access Token (PAT)";
// Also the schema description in LogoutSpec, so an edit shows in both places.
constexpr const char* kLogoutShort = "Logout the current user and clear local token and session state";

constexpr const char* kLoginLong =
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

constexpr const char* kLogoutLong =
    "Logout the current user and clear local token and session state.\n"
    "\n"
    "Examples:\n"
    "  vorn auth logout\n"
    "  vorn auth logout --purge --output json";

// Example value for the pat and token parameters in the schema; it is cut short and cannot be used
// to sign in.
constexpr const char* kSamplePAT = "vpat_3f9a2c1e...";

// Returns a new object each time because AddCommand takes ownership, so one command cannot be hung
// in two places. At most one argument is accepted, the token itself.
std::unique_ptr<cli::Command> NewLoginCommand() {
  auto c = std::make_unique<cli::Command>();
  c->use = "login [PAT]";
  c->short_help = kLoginShort;
  c->long_help = kLoginLong;
  c->args = cli::MaximumNArgs(1);
  c->LocalFlags().String("token", "t", "", "Personal Access Token (PAT); if omitted, read interactively (no echo, recommended)");
  c->LocalFlags().Bool("show-secrets", "", false, "Whether to show the full PAT");
  c->LocalFlags().String("method", "m", "PAT", "Auth method; only PAT is supported, defaults to PAT when omitted");
  c->run = Bind(RunAuthLogin);
  return c;
}

// Extra words after logout are accepted rather than refused, unlike login, which stops at one
// argument.
std::unique_ptr<cli::Command> NewLogoutCommand() {
  auto c = std::make_unique<cli::Command>();
  c->use = "logout";
  c->short_help = kLogoutShort;
  c->long_help = kLogoutLong;
  c->args = cli::ArbitraryArgs();
  c->LocalFlags().Bool("purge", "", false, "Whether to completely remove the local user entry");
  c->run = Bind(RunAuthLogout);
  return c;
}

schema::Spec LoginSpec() {
  schema::Spec s;
  s.version = "1.0";
  s.command = "auth login";
  s.description = "Login to VORN Cloud platform using a Personal Access Token (PAT)";
  // The values are positional: name, type, required, description, then three more ending in the
  // default and the example. The empty braces hold a place and cannot be dropped. None is
  // required, since the token can come from several sources.
  s.parameters = {
      {"pat", "positional", false,
       "Personal Access Token (positional, highest priority; when provided, VORN_PAT env variable is not read)", {},
       {}, kSamplePAT},
      {"token", "string", false,
       "Personal Access Token (--token flag); alternative to positional arg, falls back to VORN_PAT env variable "
       "then interactive hidden paste",
       {}, {}, kSamplePAT},
      {"show_secrets", "boolean", false, "Whether to show the full PAT, masked by default", {}, jsonv::Value(false), ""},
      {"method", "string", false,
       "Authentication method; currently only PAT is supported, defaults to PAT if not specified", {},
       jsonv::Value("PAT"), ""},
  };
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

schema::Spec LogoutSpec() {
  schema::Spec s;
  s.version = "1.0";
  s.command = "auth logout";
  s.description = kLogoutShort;
  // The default is the JSON value false, while the example beside it is the text true.
  s.parameters = {
      {"purge", "boolean", false, "Whether to completely delete the local user entry", {}, jsonv::Value(false), "true"},
  };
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

}  // namespace

// A missing flag, a flag of another type and an empty text all give the same empty string, so
// callers cannot tell them apart and should treat empty as not given.
std::string ReadStringFlag(const cli::Command& c, std::string_view name) {
  const cli::Flag* f = c.LookupFlag(name);
  if (f == nullptr || f->type != cli::FlagType::String) return "";
  return f->string_value;
}

// The first setting that is not empty wins: Lang empty and Language en gives en, and both empty
// gives zh. The value is returned as stored, without a check against known languages.
std::string AuthOutputLang(const config::Config& cfg) {
  if (!cfg.Lang.empty()) return cfg.Lang;
  if (!cfg.Language.empty()) return cfg.Language;
  return "zh";
}

}  // namespace cmd

// Stands outside the cmd namespace, hence the cmd:: prefixes; the helpers in the unnamed namespace
// above are still reachable that way within this source.
VORN_REGISTER_COMMANDS(auth) {
  cli::Command& auth = cmd::Group(root, "auth", "Authentication management");
  auth.long_help = "Manage authentication: login with a Personal Access Token (PAT) and logout.";
  // AddCommand takes the command over and returns a plain pointer, which is used below to copy the
  // long help. The group owns the object, so the pointer must not be deleted here.
  cli::Command* login = auth.AddCommand(cmd::NewLoginCommand());
  cli::Command* logout = auth.AddCommand(cmd::NewLogoutCommand());

  // The top-level twins carry the same flags and the same long help.
  auto top_login = cmd::NewLoginCommand();
  auto top_logout = cmd::NewLogoutCommand();
  top_login->long_help = login->long_help;
  top_logout->long_help = logout->long_help;

  // The schemas are registered under the auth names; no separate entry is made for the top-level
  // forms.
  schema::Register("auth login", cmd::LoginSpec());
  schema::Register("auth logout", cmd::LogoutSpec());

  // The moves come last, because top_login and top_logout are empty afterwards.
  root.AddCommand(std::move(top_login));
  root.AddCommand(std::move(top_logout));
}
