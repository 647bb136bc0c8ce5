#pragma once
// A shell task made ready for its submission from what `analysis run` was
// given: the local checks, the enciphered lines, the machine, the workspace
// and the mounted files.
#include <ctime>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "task/shell_run.h"

namespace client {
class Client;
}

namespace task {

struct ShellRequest {
  std::string project{};
  std::string zone{};                 // of the mounted files' look-up
  std::string output_path{};          // as given
  std::vector<std::string> lines{};   // -i; empty ones are ignored
  std::string path{};                 // a command file, one task per line
  std::string resource{};             // vf=*g,num_proc=*[,gpu=*]
  std::string image{};
  std::string name{};                 // "" for "<project name>-yyyyMMddHHmmss"
  std::string mount{};                // comma-separated remote paths
  std::string passphrase{};           // the lines' cipher key
  std::time_t now = 0;                // of the default name
};

struct PreparedShellTask {
  ShellTask task;
  // The mounted paths not found, in the order given; the task mounts only
  // those found.
  std::vector<std::string> missing_mounts;
};

// Checks and fills in, in this order, each failure 81201 with its cause
// unless a request failed: the output path (CheckOutputPath); -i and a
// command file not both ("-i/--input 和 -p/--path 不能同时使用"), a resource
// ("-l 必填") and an image ("--image 必填"); the command file's lines; the
// lines enciphered ("脚本加密失败: <why>", the plain lines let go after);
// the project's name; the resource's machine and its id; the workspace; the
// mounted files, split as task id lists are (at commas, trimmed, empty
// items kept and always missing). Nothing is submitted.
tl::expected<PreparedShellTask, codes::CliError> PrepareShellTask(client::Client& http, ShellRequest request);

// 81201 "<missing paths joined by a blank> 文件不存在": the run stops rather
// than mount fewer files.
codes::CliError MountsMissing(const std::vector<std::string>& missing);

}  // namespace task
