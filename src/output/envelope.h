#pragma once
// The result envelope that every command's output is wrapped in, and the
// error object built from a CLI error.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "codes/cli_error.h"
#include "jsonv/value.h"

namespace output {

struct Metadata {
  int64_t page = 0;       // "page", left out when 0
  int64_t page_size = 0;  // "page_size", left out when 0
  int64_t total = 0;      // "total", left out when 0
  int64_t duration_ms = 0;

  jsonv::Value ToJSON() const;
};

struct ErrorDetail {
  int64_t business_code = 0;
  std::string message;
  int64_t api_code = 0;  // left out when 0
  std::string api_msg;   // left out when empty
};

// The envelope's error object.
struct ErrorInfo {
  std::string type;
  ErrorDetail detail;
  std::string hint;  // left out when empty
  bool retryable = false;
  std::optional<std::string> retry_after;  // left out when absent

  // {"type", "detail": {"business_code", "message", "api_code"?, "api_msg"?},
  //  "hint"?, "retryable", "retry_after"?} in this order.
  jsonv::Value ToJSON() const;
};

// The error object of a CLI error. Only the language "zh" selects Chinese.
// The detail message is the details' "detail_message_zh"/"detail_message_en"
// (a non-empty text) else the row's message; the API code is the details'
// non-zero "api_code" number (a floating one truncated) else the row's; the
// API message is the details' "api_msg" text.
ErrorInfo BuildErrorInfo(const codes::CliError& err, std::string_view lang = {});
std::optional<ErrorInfo> BuildErrorInfo(const codes::CliError* err, std::string_view lang = {});

// A value read as an integer: integers as they are, floating numbers
// truncated toward zero (when within range), texts holding a decimal
// integer with an optional sign and nothing else; nothing otherwise.
std::optional<int64_t> ToInt(const jsonv::Value& v);

// One command result, built by Emit and read by the renderers.
struct Envelope {
  std::string version = "1.0";
  std::string request_id;
  int64_t exit_code = 0;
  std::string message;
  // The payload; absent only for an error without details (no data line in
  // NDJSON, the message line in the table format).
  std::optional<jsonv::Value> data;
  Metadata metadata;
  std::optional<ErrorInfo> error;

  const std::optional<jsonv::Value>& GetData() const { return data; }
  const std::optional<ErrorInfo>& GetError() const { return error; }
  int64_t GetExitCode() const { return exit_code; }
  const std::string& GetMessage() const { return message; }
  Metadata GetMetadata() const { return metadata; }
  const std::string& GetRequestID() const { return request_id; }
  const std::string& GetVersion() const { return version; }
};

// "req-" and a new ULID (30 characters).
std::string NewRequestID();
// A ULID: 48-bit Unix time in milliseconds and 80 random bits, written as
// 26 upper-case Crockford base-32 characters.
std::string NewULID();
// Encoding of the ULID parts, exposed for tests.
std::string EncodeULID(uint64_t unix_ms, const unsigned char random[10]);

// Milliseconds since the process started (whole, truncated; monotonic).
int64_t ElapsedMs();
// Takes the start instant now unless it was already taken; the program's
// entry calls it first thing (it is also taken when this library loads).
void MarkProcessStart();

}  // namespace output
