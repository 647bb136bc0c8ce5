#pragma once
// What one run of a command has to work with, made by the root pre-run hook
// and handed to the command that runs (and only to it): the configuration it
// loaded, the token store and platform client over it, the resolved output
// format and the three streams.
#include <iosfwd>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "cli/command.h"
#include "codes/cli_error.h"
#include "output/format.h"

namespace config {
struct Config;
class TokenStore;
}  // namespace config

namespace client {
class Client;
}

namespace cmd {

// Where a run reads and writes: standard input, output and error unless a
// caller (a test) hands others.
struct Streams {
  std::istream* in;
  std::ostream* out;
  std::ostream* err;
  // Whether `out` shows on a terminal: for the standard streams, what the
  // platform says of standard output; false for streams a caller hands.
  bool out_is_terminal = false;
  Streams();
  Streams(std::istream& in, std::ostream& out, std::ostream& err, bool out_is_terminal = false)
      : in(&in), out(&out), err(&err), out_is_terminal(out_is_terminal) {}

  // One "warning: <text>" line (cleaned to one safe line) on the error
  // stream, after what the output stream holds so far.
  void Warn(const std::string& text) const;

  // Server text that the output shows as it is (a log, a notebook, a WDL
  // source): on a terminal cleaned of what could drive it (escape sequences,
  // carriage returns, bidirectional overrides; tabs and line feeds stay),
  // byte for byte anywhere else.
  std::string Shown(std::string_view text) const;
};

// The output format of a run (output/format.h): an unknown text is Other,
// which the emitter prints as JSON, while error lines still go to the error
// stream and prompts still ask.
using Format = output::Format;
using output::FormatName;
using output::ParseFormat;

// Whether results and errors go as envelopes on the output stream (json,
// ndjson): then nothing asks on the terminal.
bool Enveloped(Format f);

struct Context {
  // Never null: the loaded record, or the defaults for a command that runs
  // without a readable file (then `config_loaded` is false).
  std::shared_ptr<config::Config> config;
  bool config_loaded = true;
  std::shared_ptr<config::TokenStore> tokens;  // over *config
  // Never null; cheap to make: libcurl is loaded on its first request.
  std::shared_ptr<client::Client> client;  // reads *config and tokens
  bool debug = false;
  // Asks long work (a download's requests) to end early; no run is stopped
  // from outside today.
  std::stop_token stop;
  // --output, else the configuration's default_output, else "table".
  Format format = Format::Table;
  Streams io;

  std::istream& in() const { return *io.in; }
  std::ostream& out() const { return *io.out; }
  std::ostream& err() const { return *io.err; }
  void Warn(const std::string& text) const { io.Warn(text); }
  std::string Shown(std::string_view text) const { return io.Shown(text); }
};

// The context of the command that runs; nullptr when the pre-run hook did
// not run for it.
Context* ContextOf(const cli::Command& cmd);

// The session objects over a configuration record (the pre-run hook's work;
// tests use it to build a context of their own).
std::shared_ptr<Context> NewContext(std::shared_ptr<config::Config> cfg, bool debug, Streams io = {});

// The login check: a stored, non-empty, unexpired access token; otherwise the
// CLI error `code` (the calling command's not-logged-in code).
tl::expected<void, codes::Error> RequireAuth(const Context& ctx, int code);

// The current project; 41102 without details when none is selected.
tl::expected<std::string, codes::Error> CurrentProject(const Context& ctx);

// The current project of the catalogue commands (workflow, image): 99999
// "http client not available" without a client, 41102 without a current
// project.
tl::expected<std::string, codes::Error> CatalogueProject(const Context& ctx);

}  // namespace cmd
