#pragma once
// The error rows of the program and the CLI error that every command returns
// on failure.
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "codes/entry.h"
#include "jsonv/value.h"

namespace codes {

// A failure reported to the user: a copy of its row and the details of this
// occurrence (null when there are none; usually a map of text to value).
struct CliError {
  Entry entry;
  jsonv::Value data;

  // LocalizedError("en").
  std::string Error() const;
  int ExitCode() const { return entry.exit_code; }
  int CliCode() const { return entry.cli_code; }
  std::string Hint(std::string_view lang) const;
  std::string HintText(std::string_view lang) const { return Hint(lang); }
  std::string LocalizedError(std::string_view lang) const;
  std::string Msg(std::string_view lang) const;
};

// The row whose CLI code is `cli_code`, with the details; a code no registry
// row carries takes the system row under its own number.
CliError New(int cli_code, jsonv::Value details = {});
CliError NewFromEntry(Entry entry, jsonv::Value details = {});
// The row for a server answer code within a module ("data", "workflow", ...).
Entry MapAPI(int api_code, std::string_view module);
// The row for a failed HTTP exchange; 0 stands for no answer at all.
Entry MapHTTP(int status);

// Lookups used by tests and tools.
const Entry* FindByAPICode(int api_code);
const Entry* FindByCliCode(int cli_code);
const Entry* FallbackRow(std::string_view module);
size_t RegistrySize();
// The registry rows by API code and the fallback rows by module word.
const std::map<int, Entry>& Registry();
const std::map<std::string, Entry, std::less<>>& UnknownByModule();
// The exit code an error type fixes (business_error 1 ... network_timeout 8);
// 0 for a name that is no error type.
int ExitCodeForType(std::string_view type);

// A details map holding one text under "error" (the common case).
jsonv::Value ErrorDetail(std::string_view error);

// What a command's run function fails with: a CLI error (its row's exit code
// and error output) or a plain error (the text on standard error, exit 1).
class Error {
 public:
  Error(CliError e) : v_(std::move(e)) {}
  static Error Plain(std::string message) {
    Error e(CliError{});
    e.v_ = std::move(message);
    return e;
  }
  bool is_cli() const { return std::holds_alternative<CliError>(v_); }
  const CliError* cli() const { return std::get_if<CliError>(&v_); }
  CliError* cli() { return std::get_if<CliError>(&v_); }
  // The text of the error as a plain error (CliError::Error for CLI errors).
  std::string Text() const { return is_cli() ? std::get<CliError>(v_).Error() : std::get<std::string>(v_); }

 private:
  std::variant<CliError, std::string> v_;
};

}  // namespace codes
