#pragma once
// What the workflow catalogue commands share in the command tree: the common
// start of their bodies, the look-up inputs of info and check_parameter, and
// the reader of a y/N answer.
#include <iosfwd>
#include <string>

#include <tl/expected.hpp>

#include "cmd/command.h"
#include "wdl/resolve.h"

namespace cmd {

// The common start of the catalogue commands, after the schema request: the
// current project (99999 "http client not available" without a client,
// 41102 without a current project, before any parameter is read).
tl::expected<std::string, codes::Error> WdlCatalogueProject(const Run& run);

// What info and check_parameter look up, from --name, --version and
// --public merged with the --json input (a flag wins unless it is empty; an
// explicit --public=false wins too). Only JSON text counts for the name and
// the version and only a JSON boolean for public. An unreadable --json input
// fails with code 2.
struct WdlInfoQuery {
  std::string name;
  std::string version;
  bool is_public = false;
};
tl::expected<WdlInfoQuery, codes::Error> ResolveWdlInfoParams(const cli::Command& c);

// The project and the viewer the detail look-ups work for.
wdl::LookupScope WdlLookupScope(const Run& run, const std::string& project);

// The first word of one line of the answer, leading blanks skipped and the
// word ending at a blank, carriage return or line end; "" for an empty line
// or the end of input. The rest of the line is consumed.
std::string ReadWdlConfirmWord(std::istream& in);

}  // namespace cmd
