#pragma once
// A stand-in for the online container's exec daemon, a thin layer on the fake
// platform (same strictness and log). Every rule wants the daemon's token in
// X-EXECD-ACCESS-TOKEN: a request without it (or with another) matches none
// and fails the test.
//
//   fake::FakeExecd fx;                               // token fake::kExecdToken
//   fx.OnSession({fake::FakeExecd::Created("s1")});
//   fx.OnRun("s1", {fake::FakeExecd::Events({R"({"type":"stdout","text":"a"})"})});
//   fx.OnRun("s1", {fake::FakeExecd::Events({line}, {}, true)});  // never ends
//   fx.OnDownload("/work/a.txt", {fake::Answer::Text("hello", 200, "application/octet-stream")});
//   ... terminal_url: fx.BaseURL(), terminal_token: fake::kExecdToken ...
//   fx.Requests()[0].target   // as sent: "/session/a%2Fb/run", "/files/download?path=..."
//   fx.Requests()[2].parts    // an upload's parts: name, filename, type, bytes
//
// Answers queue per rule: each request takes the next, the last repeats.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/fake_platform.h"

namespace fake {

inline constexpr const char* kExecdToken = "execd-token-1";

class FakeExecd {
 public:
  // `prefix`: the path the daemon is served under ("/TASK-P1234-x"); `opts`
  // those of the fake platform beneath (Options::Raw() for answers written
  // by hand).
  explicit FakeExecd(std::string token = kExecdToken, std::string prefix = "", Options opts = {});

  // "http://127.0.0.1:PORT" and the prefix: the value of terminal_url.
  std::string BaseURL() const { return fp_.BaseURL() + prefix_; }
  FakePlatform& platform() { return fp_; }

  void OnSession(std::vector<Answer> answers);                          // POST /session
  void OnRun(const std::string& session_id, std::vector<Answer> answers);  // POST /session/<id>/run
  void OnDownload(const std::string& path, std::vector<Answer> answers);   // GET /files/download?path=
  void OnUpload(std::vector<Answer> answers);                           // POST /files/upload
  void OnMkdir(std::vector<Answer> answers);                            // POST /directories

  std::vector<LoggedRequest> Requests() const { return fp_.Requests(); }
  // The requests to one path (decoded, as rules name it, without the prefix).
  std::vector<LoggedRequest> RequestsTo(std::string_view method, std::string_view path) const;

  // {"session_id": id}, status 201.
  static Answer Created(const std::string& id);
  // An NDJSON stream: each line (a "\n" added) one chunk, after `pause`.
  static Answer Events(const std::vector<std::string>& lines, std::chrono::milliseconds pause = {},
                       bool endless = false);
  // `copies` times `line` (a "\n" added) as one gzip-encoded body
  // (Content-Encoding: gzip), which inflates to far more than is sent.
  static Answer GzipEvents(const std::string& line, size_t copies);

 private:
  void Add(std::string method, std::string path, std::map<std::string, std::string> query,
           std::vector<Answer> answers);

  FakePlatform fp_;
  std::string token_;
  std::string prefix_;
};

}  // namespace fake
