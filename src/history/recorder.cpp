/*
 * Decides whether a run belongs in the history and writes it as one row. RecordRun asks
 * ShouldRecord, lets BuildRow make the row, and then opens the store, adds the row and closes.
 * BuildCommandString rebuilds the command text from path, flags and arguments, masking sensitive
 * values on the way, so the store receives the masked command. A store failure comes back as a
 * warning text.
 */
#include "history/recorder.h"

#include <algorithm>
#include <array>

#include "history/sanitize.h"
#include "text/text_util.h"

namespace history {
namespace {

// Left out of the recorded command text. Of these, no-history and version also keep the whole run
// out, in ShouldRecord.
constexpr std::array<std::string_view, 5> kUnrecordedFlags = {"version", "help", "no-history", "debug",
                                                               "quiet"};

bool IsUnrecorded(std::string_view name) {
  return std::find(kUnrecordedFlags.begin(), kUnrecordedFlags.end(), name) != kUnrecordedFlags.end();
}

// A flag given as false does not count, so --no-history=false leaves recording on.
bool BoolFlagSet(const RunRecord& run, std::string_view name) {
  for (const auto& f : run.flags) {
    if (f.name == name && f.kind == FlagKind::Bool && f.bool_value) return true;
  }
  return false;
}

// The flag's value as written into the history.
std::string RecordedValue(const FlagValue& f) {
  std::string value = FormatFlagValue(f);
  if (IsSensitiveFlag("--" + f.name) && !value.empty()) return std::string(kMask);
  if (f.name == "json" && f.kind == FlagKind::String) return MaskJSONSecrets(value);
  return value;
}

}  // namespace

std::string FormatFlagValue(const FlagValue& f) {
  switch (f.kind) {
    case FlagKind::Bool:
      return f.bool_value ? "true" : "false";
    case FlagKind::Int:
      return std::to_string(f.int_value);
    case FlagKind::StringArray: {
      std::string out = "[";
      for (size_t i = 0; i < f.array_value.size(); ++i) {
        if (i > 0) out += ',';
        out += f.array_value[i];
      }
      return out + "]";
    }
    case FlagKind::String:
      break;
  }
  return f.string_value;
}

std::string CommandPathWithoutRoot(const std::string& command_path) {
  // "vorn auth login" gives "auth login"; the root alone gives an empty text.
  const size_t sp = command_path.find(' ');
  return sp == std::string::npos ? std::string() : command_path.substr(sp + 1);
}

std::string BuildCommandString(const RunRecord& run) {
  std::vector<std::string> parts{run.command_path};

  std::vector<const FlagValue*> flags;
  for (const auto& f : run.flags) {
    if (!IsUnrecorded(f.name)) flags.push_back(&f);
  }
  // Sorting makes the text independent of the order typed and puts repeated names side by side,
  // which the duplicate test below relies on.
  std::sort(flags.begin(), flags.end(), [](const FlagValue* a, const FlagValue* b) { return a->name < b->name; });
  for (size_t i = 0; i < flags.size(); ++i) {
    if (i > 0 && flags[i]->name == flags[i - 1]->name) continue;  // one entry per flag
    parts.push_back("--" + flags[i]->name);
    parts.push_back(RecordedValue(*flags[i]));
  }

  const std::string path = CommandPathWithoutRoot(run.command_path);
  const bool login = path == "auth login" || path == "login";
  // Lower-cased so that "config set Token ..." is masked like "token".
  const std::string key = run.args.empty() ? std::string() : text::LowerASCII(run.args[0]);
  const bool config_secret = path == "config set" && (key == "token" || key == "terminal_token");
  for (size_t i = 0; i < run.args.size(); ++i) {
    // An unresolved run or a login has every argument masked. For "config set token abc" the key
    // at index 0 stays readable and the value at index 1 is masked.
    if (!run.resolved || login || (config_secret && i == 1)) {
      parts.emplace_back(kMask);
    } else {
      parts.push_back(run.args[i]);
    }
  }

  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += ' ';
    out += parts[i];
  }
  return out;
}

bool ShouldRecord(const RunRecord& run) {
  if (BoolFlagSet(run, "no-history")) return false;
  // An unset history_enabled counts as enabled.
  if (run.history_enabled.has_value() && !*run.history_enabled) return false;
  const std::string path = CommandPathWithoutRoot(run.command_path);
  // Reading the history must not add rows to it. The test is a prefix match, so subcommands such
  // as "history ls" are covered.
  if (path.starts_with("history")) return false;
  // The shell runs the hidden completion command at every TAB press.
  if (path.starts_with("__complete")) return false;
  if (BoolFlagSet(run, "version")) return false;
  return true;
}

Record BuildRow(const RunRecord& run, std::string request_id) {
  Record r;
  r.request_id = std::move(request_id);
  r.command = BuildCommandString(run);
  r.exit_code = run.failed ? run.exit_code : 0;
  r.status = run.failed ? "failed" : "success";
  r.summary = run.failed ? run.error_text : "ok";
  return r;
}

std::optional<std::string> RecordRun(const std::string& db_path, const RunRecord& run, std::string request_id) {
  // nullopt covers both a run skipped by the rules and one stored without trouble.
  if (!ShouldRecord(run)) return std::nullopt;
  Record row = BuildRow(run, std::move(request_id));
  auto store = Store::Open(db_path);
  if (!store) return "failed to open history database: " + store.error().message;
  std::optional<std::string> warning;
  if (auto added = store->Add(std::move(row)); !added) warning = "failed to record history: " + added.error().message;
  (void)store->Close();
  return warning;
}

}  // namespace history
