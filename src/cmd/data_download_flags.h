#pragma once
// The flags and schema entry of `vorn data download`. The download command's
// body lives with the transfer commands; it calls these when it is built.
#include "cli/command.h"
#include "schema/schema.h"

namespace cmd {

// --type/-T, --path/-p, --target/-t, --download-mode/-m and the hidden legacy
// --source/-s, all text with an empty default.
void AddDataDownloadFlags(cli::Command& download);

// The schema entry registered under "data download".
schema::Spec DataDownloadSpec();

}  // namespace cmd
