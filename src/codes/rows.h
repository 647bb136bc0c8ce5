#pragma once
// The raw error rows as compiled-in constant data. The lookup tables built from
// them live in cli_error.cpp; nothing outside this folder includes this file.
#include <span>

namespace codes::rows {

// The error classes; each fixes the process exit code.
enum Type {
  kBusiness,
  kConflict,
  kBalance,
  kParam,
  kAuth,
  kProtected,
  kDenied,
  kNotFound,
  kService,
  kTimeout,
};

const char* TypeName(Type t);
int ExitCode(Type t);

struct Row {
  int api_code;
  int cli_code;
  Type type;
  bool retryable;
  const char* msg_en;
  const char* msg_zh;
  const char* hint_en;
  const char* hint_zh;
};

// Rows of the data-transfer and table modules.
std::span<const Row> DataRows();
// Rows of every other module.
std::span<const Row> OtherRows();

}  // namespace codes::rows
