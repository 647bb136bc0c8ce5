#pragma once
// How command source files add their commands to the tree.
//
// Each file defines one registration step with VORN_REGISTER_COMMANDS(name);
// BuildRoot runs them in alphabetical order of their names, after the root
// command and its global flags exist.
#include <memory>

#include "cli/command.h"

namespace cmd {

using RegisterFunc = void (*)(cli::Command& root);

struct Registrar {
  Registrar(const char* name, RegisterFunc fn);
};

// The whole command tree.
std::unique_ptr<cli::Command> BuildRoot();

// A direct child group of the root, created on first request (several source
// files add commands to the same group).
cli::Command& Group(cli::Command& root, const char* use, const char* short_help);

}  // namespace cmd

#define VORN_REGISTER_COMMANDS(name)                                \
  static void RegisterCommands_##name(cli::Command& root);          \
  static const ::cmd::Registrar registrar_##name(#name, &RegisterCommands_##name); \
  static void RegisterCommands_##name(cli::Command& root)
