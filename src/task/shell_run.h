#pragma once
// A shell task's submission: its checks of local input, its body and the
// request that creates it.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "jsonv/value.h"

namespace client {
class Client;
}

namespace task {

inline constexpr const char* kShellRunPath = "/mirabook/api/vorn/task/run";
inline constexpr const char* kDefaultVirtualPath = "/Files/ResultData/Notebook";

// The output path trimmed at both ends; fails with "路径无效，输出路径不能为空"
// when nothing is left of a non-empty text, and with "路径无效，输出路径包含非法字符"
// when it holds any of < > : " | ? * or NUL. "" stays "".
tl::expected<std::string, std::string> CheckOutputPath(std::string_view raw);

// The most lines a command file may hold: each line becomes a task of its
// own, and a file of millions of tiny lines would otherwise build a request
// of hundreds of megabytes.
inline constexpr size_t kMaxShellLines = 100000;

// The lines of a command file: split at line feeds, every trailing carriage
// return removed, empty lines dropped; other blanks kept. Stops after `limit`
// lines.
std::vector<std::string> ShellFileLines(std::string_view content, size_t limit = SIZE_MAX);

// The lines of the local file at `path`; any failure to read it gives
// "<path> 文件不存在", more than kMaxShellLines lines "<path> 行数超过上限 100000".
tl::expected<std::vector<std::string>, std::string> ReadShellFile(const std::string& path);

// "<project name>-yyyyMMddHHmmss" in local time.
std::string DefaultTaskName(const std::string& project_name, std::time_t now);

struct ShellTask {
  std::string task_name;
  std::vector<std::string> shells;  // enciphered
  std::string workspace_id;
  std::string resource_type;
  std::string resource_id;
  std::string project_id;
  std::string project_name;
  std::string image;
  std::string model;  // computingNameTemp
  std::string virtual_path;
  jsonv::Array mounts;  // mountList, sent only when not empty

  // The submission body's JSON text. The server spells two keys "seting" and
  // "csFileNmme".
  std::string Body() const;
};

// POSTs the body once (never retried), with the domain headers, and returns
// the first sub-task's id. Client errors come back unchanged; undecodable data
// fails with 81201 "unmarshal offline run: ...", an answer without a first
// sub-task id with 81201 "未返回任务ID".
tl::expected<std::string, codes::CliError> SubmitShellTask(client::Client& http, const ShellTask& task);

// The first sub-task id of the answer's data ("" when there is none).
tl::expected<std::string, std::string> FirstSubTaskID(const jsonv::Value& data);

}  // namespace task
