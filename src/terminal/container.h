#pragma once
// The online container as the configuration records it: the exec daemon's
// address and token and the workspace's ids and status, saved by
// `terminal open` and cleared by `terminal close`.
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "terminal/ruzivar_client.h"

namespace config {
struct Config;
}

namespace terminal {

// A secret shortened for output: longer than 8 bytes after trimming, its
// first 4 bytes, "..." and its last 4 bytes; otherwise "***".
std::string MaskSecret(std::string_view s);

// Every request to the exec daemon carries its token, so its address must be
// https; plain http passes only to this machine (127.0.0.0/8, ::1,
// localhost). Error: "execd url must use https: <url>".
tl::expected<void, std::string> CheckExecdURL(std::string_view url);

// Whether a container is recorded: terminal_task_id and terminal_workspace_id
// both non-empty after trimming.
bool ContainerRecorded(const config::Config& cfg);

// Writes the start answer into the five terminal_* keys, the token in the
// protected form when the configuration's `encrypt` is on, and `user_id`
// while that key is empty (in memory; the caller saves). A failure to protect
// the token changes nothing.
tl::expected<void, std::string> RecordWorkspace(config::Config& cfg, const WorkspaceCreds& creds,
                                                std::string_view user_id);

// The status of a workspace-status answer: the first non-blank of `status`
// and `workspace_status`, trimmed; "" when neither is given.
std::string WorkspaceStatusString(const Map& data);

// Whether a workspace status lets commands in: "ready" or "running", any
// case, blanks around ignored.
bool IsWorkspaceReady(std::string_view status);

}  // namespace terminal
