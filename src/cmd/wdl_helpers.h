#pragma once
// What the workflow catalogue commands share in the command tree: the common
// start of their bodies and the reader of a y/N answer.
#include <iosfwd>
#include <string>

#include <tl/expected.hpp>

#include "cmd/command.h"

namespace cmd {

// The common start of the catalogue commands, after the schema request: the
// current project (99999 "http client not available" without a client,
// 41102 without a current project, before any parameter is read).
tl::expected<std::string, codes::Error> WdlCatalogueProject(const Run& run);

// The first word of one line of the answer, leading blanks skipped and the
// word ending at a blank, carriage return or line end; "" for an empty line
// or the end of input. The rest of the line is consumed.
std::string ReadWdlConfirmWord(std::istream& in);

}  // namespace cmd
