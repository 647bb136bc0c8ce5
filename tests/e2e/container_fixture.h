#pragma once
// An opened online container for the shell and file commands: the signed-in
// session of terminal_fixture.h (project P1234, user alice@example.com) with
// terminal_url and terminal_token pointing at a fake exec daemon.
#include <string>
#include <vector>

#include "support/fake_execd.h"
#include "terminal_fixture.h"

namespace terminaltest {

struct Container {
  fake::FakeExecd fx;
  Session s;

  explicit Container(std::string prefix = "", fake::Options opts = {})
      : fx(fake::kExecdToken, std::move(prefix), std::move(opts)) {}

  // `extra` lines come last, so they win over the defaults above them.
  void Config(const std::string& extra = "") {
    s.Config("encrypt: false\ncurrent_user: alice@example.com\nterminal_url: " + fx.BaseURL() +
             "\nterminal_token: " + fake::kExecdToken + "\n" + extra);
  }
  testsupport::RunResult Run(const std::vector<std::string>& args, const std::string& stdin_text = "") {
    return s.env.Run(args, stdin_text);
  }
  // A session s1 that is prepared without a word.
  void SessionS1() {
    fx.OnSession({fake::FakeExecd::Created("s1")});
  }
};

// A JSON body as the daemon reads it ("<", ">" and "&" may come escaped).
inline std::string Decoded(const std::string& body) {
  auto v = jsonv::Parse(body);
  return v ? jsonv::Write(*v, {.escape_html = false}) : "<not JSON: " + body + ">";
}

}  // namespace terminaltest
