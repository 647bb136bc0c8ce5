#pragma once
// The hint of a "not logged in" failure whose cause is a stored token that
// cannot be read: it is encrypted and no master key at hand opens it.
#include "codes/cli_error.h"
#include "config/config.h"

namespace cmd {

// Adds detail_hint_zh and detail_hint_en to `e` when it ends in "not logged
// in" (exit code 3), its details bring no hint of their own, and the stored
// token of `cfg` is encrypted and cannot be opened. Otherwise `e` is left as
// it is.
void ExplainSealedToken(codes::CliError& e, const config::Config& cfg);

}  // namespace cmd
