#pragma once
// One row of the error table, as the lookup tables and the CLI error hold it.
#include <string>

namespace codes {

// One row of the error table.
struct Entry {
  int api_code = 0;
  int cli_code = 0;
  int exit_code = 0;
  std::string type;
  bool retryable = false;
  std::string msg_zh;
  std::string msg_en;
  std::string hint_zh;
  std::string hint_en;
};

}  // namespace codes
