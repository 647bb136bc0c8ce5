#pragma once
// The lookup tables behind the constructors in cli_error.h (internal).
#include <map>
#include <string>
#include <unordered_map>

#include "codes/entry.h"

namespace codes {

struct Tables {
  std::map<int, Entry> registry;                      // by API code
  std::unordered_map<int, const Entry*> by_cli;       // into registry
  std::map<std::string, Entry, std::less<>> fallback;  // by module word
};

const Tables& GetTables();
// The row for a failed HTTP exchange (0: no answer).
Entry HTTPRow(int status);

}  // namespace codes
