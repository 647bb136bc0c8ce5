#pragma once
// The flags and schema entry of `vorn data download`, declared ahead of the
// command: its declaration takes them as its `flags` and `schema`.
#include "cli/command.h"
#include "schema/schema.h"

namespace cmd {

// --type/-T, --path/-p, --target/-t, --download-mode/-m and the hidden legacy
// --source/-s, all text with an empty default.
void DataDownloadFlags(cli::FlagSet& f);

// The schema entry registered under "data download".
schema::Spec DataDownloadSpec();

}  // namespace cmd
