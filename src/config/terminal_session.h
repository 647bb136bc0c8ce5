#pragma once
// The online-container session keys of the configuration record.
namespace config {

struct Config;

// Empties the terminal_url, terminal_token, terminal_task_id,
// terminal_workspace_id and terminal_workspace_status keys (in memory); true
// when any of them held something.
bool ClearTerminalSession(Config& cfg);

}  // namespace config
