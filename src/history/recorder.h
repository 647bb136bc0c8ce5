#pragma once
// Recording one run of vorn in the history: what the command line looked
// like (with secrets masked), whether the run is recorded at all, and the row
// written. The input is a plain description of the run, so this library does
// not depend on the command tree; cmd/history_recorder.cpp describes a run.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/store.h"

namespace history {

enum class FlagKind { Bool, String, Int, StringArray };

// A flag given on the command line in this run, under its long name (also
// when it was given by its shorthand letter).
struct FlagValue {
  std::string name;  // without dashes: "page-size"
  FlagKind kind = FlagKind::String;
  bool bool_value = false;
  int64_t int_value = 0;
  std::string string_value;
  std::vector<std::string> array_value;
};

// One run as the recorder needs it.
struct RunRecord {
  std::string command_path;          // "vorn project ls": root name first, single spaces
  std::vector<FlagValue> flags;      // every flag given on the command line; any order
  std::vector<std::string> args;     // positional arguments in order
  // False when the words named no command (a group given a word it has no
  // subcommand for): every positional word is then written as "****", since
  // it may be the secret of a mistyped command ("vorn auth logn <token>").
  bool resolved = true;
  bool failed = false;               // the run returned an error
  int64_t exit_code = 0;             // of that error: its row's exit code, 1 for a plain error
  std::string error_text;            // of that error: the English text (CliError::Error())
  // The configuration's history_enabled: from the configuration the pre-run
  // loaded, else from ReadHistoryEnabled(); nullopt when unknown (recorded).
  std::optional<bool> history_enabled;
};

// The flag text as the parser holds it: text unchanged, "true"/"false",
// decimal integers, "[a,b]" for repeatable flags.
std::string FormatFlagValue(const FlagValue& f);

// The command line: the path, then every given flag in ascending byte order
// of its name as "--name value" (except version, help, no-history, debug and
// quiet), then the arguments. Secrets are written as "****": values of
// sensitive flags, secret keys inside a --json value (an unreadable value
// whole), the token argument of "auth login"/"login", the value of
// "config set token|terminal_token" (the key in any case) and every
// argument of a run whose words resolved to no command.
std::string BuildCommandString(const RunRecord& run);

// The path without the root name: "project ls" for "vorn project ls".
std::string CommandPathWithoutRoot(const std::string& command_path);

// Whether the run leaves a row: not with --no-history or a boolean
// --version set, not while history_enabled is false, never for the
// "history" commands nor the hidden completion commands ("__complete").
bool ShouldRecord(const RunRecord& run);

// The row for a run: a request id of its own (the caller draws a new one),
// the command line, exit code 0 or the error's, status "success"/"failed",
// summary "ok" or the error text; executed_at is left for Add to fill.
Record BuildRow(const RunRecord& run, std::string request_id);

// Records the run when ShouldRecord holds: opens the store at `db_path`,
// adds the row and closes it. A failure never changes the run's outcome: it
// comes back as one warning text that the caller writes to standard error
// as "warning: " + text + "\n" (for instance "failed to open history
// database: history: open sqlite error: ...").
std::optional<std::string> RecordRun(const std::string& db_path, const RunRecord& run,
                                     std::string request_id);

// The history_enabled key of the configuration file, read on its own for
// runs whose configuration was never loaded. Honours VORN_HISTORY_ENABLED
// when the file holds the key. A missing file or key, or any failure to
// read or convert it, gives true.
bool ReadHistoryEnabled(const std::string& config_path);

}  // namespace history
