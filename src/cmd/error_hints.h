#pragma once
// Hints a failed run's error gains from what the run met: a stored token
// that cannot be read, a libcurl that cannot be loaded. Each is given as the
// detail hint, and only to an error whose details bring no hint of their
// own; otherwise `e` is left as it is.
#include "codes/cli_error.h"
#include "config/config.h"

namespace cmd {

// "Not logged in" (exit code 3) while the stored token of `cfg` is
// encrypted and cannot be opened: says why, and how to open it or sign in
// again.
void ExplainSealedToken(codes::CliError& e, const config::Config& cfg);

// Any error of a run that could not load libcurl (no platform call could be
// made): names the package that holds it. The row's type, code and
// retryable mark stay.
void ExplainMissingCurl(codes::CliError& e);

}  // namespace cmd
