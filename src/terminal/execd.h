#pragma once
// The client of the exec daemon inside the online container: shell commands
// run in a persistent shell session, and whole files read and written.
//
//   auto c = terminal::NewExecdClient(cfg.TerminalURL, token);
//   auto out = c->RunCommand("ls -la", "/work/alice", std::chrono::seconds(30));
//   auto bytes = c->DownloadFile("/work/alice/a.txt");
//
// The daemon's token rides in every request, so requests go only to an https
// address or to plain http on this machine; any other address fails before a
// request (CheckExecdURL). Redirects are not followed. Failures are plain
// texts that the commands put into CLI errors of their own.
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "terminal/http_exchange.h"

namespace terminal {

// The most of a file a download delivers.
inline constexpr size_t kMaxExecdDownloadBytes = size_t{32} << 20;
// The most of any other answer body that is read.
inline constexpr size_t kMaxExecdAnswerBytes = size_t{1} << 20;
// A run's time-out when none (zero or less) is given.
inline constexpr std::chrono::milliseconds kDefaultRunTimeout{120000};
// How long past its time-out a run's answer is waited for, so that the
// daemon's own time-out fires first.
inline constexpr std::chrono::milliseconds kRunDeadlineSlack{15000};
// The command that prepares a new session, and its time-out.
inline constexpr std::string_view kBootstrapCommand = "source ~/.bashrc >/dev/null 2>&1 || true";
inline constexpr std::chrono::milliseconds kBootstrapTimeout{30000};

// A failed run with the output its stream gave before it failed.
struct RunFailure {
  std::string message;
  std::string output;
};

class ExecdClient {
 public:
  ExecdClient(std::string base_url, std::string token);

  const std::string& BaseURL() const { return base_url_; }
  const std::string& Token() const { return token_; }

  // Runs `command` in the client's session, opening and preparing one first
  // when none is held; a session the daemon lost is replaced, at most 3 runs
  // in all. `cwd` empty: "/work"; `timeout` zero or less: 120 s.
  tl::expected<std::string, RunFailure> RunCommand(std::string_view command, std::string_view cwd,
                                                   std::chrono::milliseconds timeout);

  // The whole file (at most kMaxExecdDownloadBytes; a larger one, or a body
  // cut short, fails).
  tl::expected<std::string, std::string> DownloadFile(std::string_view path);
  // Creates or overwrites the file with `content` (mode 644).
  tl::expected<void, std::string> UploadFile(std::string_view path, std::string_view content);
  // Creates the folder (mode 755; the daemon makes missing parents). Blank,
  // "." and "/" succeed without a request.
  tl::expected<void, std::string> MkdirParents(std::string_view dir);
  // Replaces the exact text `old_str` (not empty) by `new_str` in the file and
  // returns the number of replacements. No occurrence, or several without
  // `replace_all`, fail without writing anything.
  tl::expected<size_t, std::string> PartialEdit(std::string_view path, std::string_view old_str,
                                                std::string_view new_str, bool replace_all);

 private:
  // Every request starts from these: the token header when there is a token.
  detail::HeaderList Headers() const;
  // The request to BaseURL + path, once the address passed CheckExecdURL.
  tl::expected<detail::Request, std::string> NewRequest(std::string method, std::string_view path) const;
  tl::expected<std::string, std::string> EnsureSession(std::string_view cwd);
  tl::expected<std::string, std::string> CreateSession(std::string_view cwd);
  tl::expected<std::string, RunFailure> RunOnSession(const std::string& session_id, std::string_view command,
                                                     std::string_view cwd, std::chrono::milliseconds timeout);
  // A POST of `body` answered 200 or 201; `what` names it in errors
  // ("execd mkdir"), `error_bytes` of the body go into them.
  tl::expected<void, std::string> PostExpectingOK(std::string_view path, std::string content_type, std::string body,
                                                  std::string_view what, size_t error_bytes);

  std::string base_url_;
  std::string token_;
  std::mutex mu_;  // guards session_id_
  std::string session_id_;
};

// A client for the saved address and token: both trimmed, the address without
// trailing "/".
std::unique_ptr<ExecdClient> NewExecdClient(std::string_view base_url, std::string_view token);

}  // namespace terminal
