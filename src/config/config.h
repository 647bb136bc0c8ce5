#pragma once
// The configuration record kept in ~/.vorn/config.yaml, its loader and writer,
// the path helpers and the built-in region table.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

namespace config {

// Platform address fixed by the build; Load starts from it and `config init` writes it.
const std::string& DefaultBaseURL();

// One field per configuration key, in the order Save writes them.
struct Config {
  std::int64_t Version = 1;                           // version
  std::string BaseURL = DefaultBaseURL();             // base_url
  std::string ClientApp = "vorn-cloud-cli";           // client_app
  std::string Lang = "zh";                            // lang
  std::string DefaultOutput = "table";                // default_output
  std::int64_t HistoryMax = 1000;                     // history_max
  bool HistoryEnabled = true;                         // history_enabled
  std::string CurrentUser;                            // current_user
  std::string CurrentRegion;                          // current_region
  std::vector<std::string> AvailableRegions;          // available_regions
  std::string CurrentProject;                         // current_project
  std::string DataCwd = "/Files";                     // data_cwd
  std::string DataWorkPath;                           // data_work_path
  std::string SharePersonalPath;                      // share_personal_path
  std::string VornWorkUserPath;                       // vorn_work_user_path
  std::string Username;                               // username
  std::string Token;                                  // token
  std::optional<std::string> TokenExpiresAt;          // token_expires_at (absent -> null)
  std::string LoginTime;                              // login_time
  std::int64_t Timeout = 30;                          // timeout
  bool Encrypt = true;                                // encrypt
  std::string Language = "zh";                        // language (read, never written)
  std::string UserID;                                 // user_id
  std::string RuzivarBaseURL;                         // ruzivar_base_url
  std::string TerminalURL;                            // terminal_url
  std::string TerminalToken;                          // terminal_token
  std::string TerminalTaskID;                         // terminal_task_id
  std::string TerminalWorkspaceID;                    // terminal_workspace_id
  std::string TerminalWorkspaceStatus;                // terminal_workspace_status
  std::map<std::string, std::string> Tools;           // tools (tool name -> path, by name)

  // Writes the whole record to ConfigPath() (see config::Save).
  tl::expected<void, std::string> Save() const;
  // Zone code of CurrentRegion in the record's Language.
  std::string CurrentZoneCode() const;

  bool operator==(const Config&) const = default;
};

// Keys of the command context: the loaded Config and the token store live under these.
struct ContextKey {};
struct TokenStoreKey {};

// Reads ~/.vorn/config.yaml over the defaults, applies VORN_<KEY> overrides for the
// keys the file holds and VORN_WORK_USER_PATH always, then runs the registered
// legacy-token migration. A missing file is no error. Errors are plain messages
// ("config read error: ...", "config unmarshal error: ...").
tl::expected<Config, std::string> Load();

// Writes the record atomically under the exclusive non-blocking lock of
// ~/.vorn/config.yaml.lock; the file gets mode 0600 and ~/.vorn 0700.
// Before writing it removes the temporary files that an interrupted save
// left beside config.yaml.
tl::expected<void, std::string> Save(const Config& cfg);

// Removes those leftovers without saving, under the same lock (logout). A
// lock held by another process is no failure: that save clears them itself.
tl::expected<void, std::string> RemoveSaveLeftovers();

// The token store registers its one-time move of older stored tokens here; Load
// runs it as its last step (it may change and save the record; it reports nothing).
using LegacyTokenMigration = std::function<void(Config&)>;
void SetLegacyTokenMigration(LegacyTokenMigration migration);

// Paths, from $HOME ("." when it can't be determined).
std::string HomeDir();
std::string ConfigDir();      // <home>/.vorn
std::string ConfigPath();     // <home>/.vorn/config.yaml
std::string HistoryDBPath();  // <home>/.cache/vorn/history.db

}  // namespace config
