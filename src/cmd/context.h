#pragma once
// The session objects of one run, made by the root pre-run hook and handed
// to the command that runs (and only to it).
#include <memory>

#include "cli/command.h"

namespace config {
struct Config;
}

namespace cmd {

struct Context {
  std::shared_ptr<config::Config> config;
  bool debug = false;
};

// The context of the command that runs; nullptr when the pre-run hook did
// not run for it.
Context* ContextOf(const cli::Command& cmd);

}  // namespace cmd
