/*
 * Checks an ossutil command line and runs it as a child process for a download. The Ossutil
 * constructor settles two things once: the program to start and the text expected as the line's
 * first word. Run splits the line into words, has ValidateCommand check the binary, subcommand and
 * flag names and CheckCopyIntoTarget the copy and its paths, then starts the program with the
 * remaining words. Refusals and failed runs come back as DataRefusal errors; a stop by the caller
 * has an error of its own.
 */
#include "transfer/ossutil.h"

#include <algorithm>
#include <array>

#include "codes/names.h"
#include "codes/try.h"
#include "platform/child_process.h"
#include "platform/paths.h"
#include "text/quote.h"
#include "text/text_util.h"
#include "text/untrusted.h"

namespace transfer {
namespace {

// The subcommands and flags the list check lets through.
constexpr std::array<std::string_view, 29> kAllowedWords = {
    "cp",     "sync",          "ls",    "mb",     "rb",        "rm",   "--recursive", "-r",
    "--force", "-f",           "--update", "-u",  "--dry-run", "--snapshot-path", "--acl", "--meta",
    "--tagging", "-i",         "-k",    "-t",     "-e",        "-b",   "-c",          "--config-file",
    "--output", "-j",          "--parallel", "--part-size", "--bigfile-threshold",
};

constexpr const char* kNotFoundOnPath =
    "ossutil not found on PATH; install ossutil or configure its path via: vorn config set tools.ossutil <path>";

std::string_view FlagName(std::string_view word) { return word.substr(0, word.find('=')); }

bool IsStorageURI(std::string_view word) { return word.starts_with("oss://"); }

// "/x", "\x" and "C:x" name a place of their own, wherever the tool runs.
bool IsAbsoluteLocal(std::string_view p) {
  if (p.starts_with('/') || p.starts_with('\\')) return true;
  // The length test comes first, so that neither p[0] here nor p[1] below is read past the end of
  // a short word.
  const bool letter = p.size() >= 2 && ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z'));
  return letter && p[1] == ':';
}

// Compares whole segments, split at either separator on any platform: "a/../b" and "a\.." have a
// parent segment, "a..b" has none.
bool HasParentSegment(std::string_view p) {
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = p.size();
    if (p.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

bool LeavesTarget(std::string_view p) { return IsAbsoluteLocal(p) || HasParentSegment(p); }

codes::CliError PathOutside(std::string_view p) {
  const std::string shown = text::CapQuoted(p);
  return DataRefusal("ossutil path " + text::Quote(shown) + " outside target directory", {{"path", shown}});
}

}  // namespace

codes::CliError DataRefusal(const std::string& error, std::vector<std::pair<std::string, std::string>> extra) {
  jsonv::Object details = jsonv::Object::Map();
  details.set("error", error);
  for (auto& [k, v] : extra) details.set(std::move(k), std::move(v));
  return codes::NewFromEntry(*codes::FallbackRow("data"), jsonv::Value(std::move(details)));
}

bool OssutilWordAllowed(std::string_view word) {
  return std::find(kAllowedWords.begin(), kAllowedWords.end(), word) != kAllowedWords.end();
}

tl::expected<void, codes::CliError> ValidateCommand(const std::vector<std::string>& words,
                                                    const std::string& expected_binary) {
  if (words.size() < 2) {
    return tl::unexpected(DataRefusal("ossutil command too short; expected at least binary + subcommand"));
  }
  // Has to come before the comparison below, which would let a line starting with "ossutil"
  // through although no program was found.
  if (expected_binary.empty()) return tl::unexpected(DataRefusal(kNotFoundOnPath));
  // The plain word "ossutil" is accepted besides the expected path; Run starts program_ in either
  // case, not this word.
  if (words[0] != expected_binary && words[0] != "ossutil") {
    return tl::unexpected(
        DataRefusal("binary path mismatch: expected " + expected_binary + ", got " + text::CapQuoted(words[0])));
  }
  if (!OssutilWordAllowed(words[1])) {
    const std::string sub = text::CapQuoted(words[1]);
    return tl::unexpected(
        DataRefusal("ossutil subcommand " + text::Quote(sub) + " not in allowed list", {{"subcmd", sub}}));
  }
  for (size_t i = 2; i < words.size(); ++i) {
    // Words without a dash are left to CheckCopyIntoTarget. A flag loses its value before the
    // look-up: "--part-size=5" is tested as "--part-size".
    if (!words[i].starts_with('-')) continue;
    const std::string name = text::CapQuoted(FlagName(words[i]));
    if (!OssutilWordAllowed(name)) {
      return tl::unexpected(DataRefusal("ossutil flag " + text::Quote(name) + " not in whitelist", {{"flag", name}}));
    }
  }
  return {};
}

tl::expected<void, codes::CliError> CheckCopyIntoTarget(const std::vector<std::string>& words) {
  if (words.size() < 2 || words[1] != "cp") {
    const std::string sub = words.size() < 2 ? std::string() : text::CapQuoted(words[1]);
    return tl::unexpected(
        DataRefusal("ossutil subcommand " + text::Quote(sub) + " not allowed for download", {{"subcmd", sub}}));
  }
  std::string first_local;  // the first later word that names a local place
  for (size_t i = 2; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w.starts_with('-')) {
      const std::string name(FlagName(w));
      if (name == "-c" || name == "--config-file") {
        return tl::unexpected(
            DataRefusal("ossutil flag " + text::Quote(name) + " not allowed for download", {{"flag", name}}));
      }
      const size_t eq = w.find('=');
      // A value given as the next word is checked on its own turn of the loop: "--snapshot-path
      // /tmp/s" is refused at "/tmp/s", just as "--snapshot-path=/tmp/s" is refused below.
      if (eq == std::string::npos) continue;
      const std::string_view value = std::string_view(w).substr(eq + 1);
      if (!IsStorageURI(value) && LeavesTarget(value)) return tl::unexpected(PathOutside(value));
      continue;
    }
    if (IsStorageURI(w)) {
      if (!first_local.empty()) {
        const std::string shown = text::CapQuoted(first_local);
        return tl::unexpected(
            DataRefusal("ossutil source " + text::Quote(shown) + " must be a storage URI", {{"path", shown}}));
      }
      continue;
    }
    if (LeavesTarget(w)) return tl::unexpected(PathOutside(w));
    if (first_local.empty()) first_local = w;
  }
  return {};
}

ToolLookup ToolLookup::FromProcess() {
  return {.search_path = platform::SearchPath(), .cwd = platform::CurrentFolder()};
}

Ossutil::Ossutil(std::string configured, const ToolLookup& lookup) : configured_(std::move(configured)) {
  if (configured_.empty()) {
    program_ = platform::FindExecutable("ossutil", lookup.search_path).value_or("");
    // Both stay empty when the search finds nothing, and ValidateCommand then answers with the
    // hint to install or configure the tool.
    expected_binary_ = program_;
    return;
  }
  // Kept as configured, even when no program is found: the line's first word is compared with this
  // text, not with the resolved path.
  expected_binary_ = configured_;
  // A bare name is looked up on the search path, "/opt/ossutil" is taken as it is, and
  // "bin/ossutil" with the cwd "/home/u" becomes "/home/u/bin/ossutil". Without a cwd this last
  // kind leaves program_ empty.
  if (configured_.find_first_of("/\\") == std::string::npos) {
    program_ = platform::FindExecutable(configured_, lookup.search_path).value_or("");
  } else if (configured_.starts_with('/')) {
    program_ = configured_;
  } else if (!lookup.cwd.empty()) {
    program_ = platform::JoinPath(lookup.cwd, configured_);
  }
}

bool Ossutil::Available() const { return platform::IsExecutableFile(program_); }

tl::expected<void, codes::CliError> Ossutil::Run(const std::string& command_line, const std::string& dir,
                                                 const ToolLineSink& on_line, std::stop_token stop) {
  const std::vector<std::string> words = text::Fields(command_line);
  if (words.empty()) return tl::unexpected(DataRefusal("empty ossutil command"));
  VORN_TRY(ValidateCommand(words, expected_binary_));
  VORN_TRY(CheckCopyIntoTarget(words));
  // Reached with a configured tool that did not resolve; an unconfigured one was already refused
  // by ValidateCommand.
  if (program_.empty()) {
    return tl::unexpected(DataRefusal("start " + configured_ + ": executable file not found in $PATH"));
  }

  platform::ChildSpec spec{.program = program_, .args = {words.begin() + 1, words.end()}, .dir = dir};
  // Drops the stream tag, so on_line cannot tell stdout from stderr. It is captured by reference
  // and has to outlive the run.
  const platform::LineSink sink = [&on_line](platform::Stream, std::string_view line) {
    if (on_line) on_line(line);
  };
  auto end = platform::RunChild(spec, sink, stop);
  if (!end) {
    using Step = platform::ChildError::Step;
    switch (end.error().step) {
      case Step::OutPipe: return tl::unexpected(DataRefusal("stdout pipe: " + end.error().text));
      case Step::ErrPipe: return tl::unexpected(DataRefusal("stderr pipe: " + end.error().text));
      case Step::Start: return tl::unexpected(DataRefusal("start " + program_ + ": " + end.error().text));
      case Step::Wait: break;
    }
    return tl::unexpected(DataRefusal(program_ + " execution failed: wait: " + end.error().text));
  }
  // Tested before Success(), so that a run ended by the caller's stop is reported as interrupted
  // and not as a failed execution.
  if (end->stopped_by_caller) {
    return tl::unexpected(codes::New(codes::kSystemError, codes::ErrorDetail(program_ + " interrupted: context canceled")));
  }
  if (!end->Success()) return tl::unexpected(DataRefusal(program_ + " execution failed: " + end->Text()));
  return {};
}

}  // namespace transfer
