/*
 * Wipes the five terminal session fields of a Config in memory; saving the record is left to the
 * caller.
 */
#include "config/terminal_session.h"

#include "config/config.h"

namespace config {

bool ClearTerminalSession(Config& cfg) {
  // Must be read before the fields are cleared.
  const bool had_session = !cfg.TerminalURL.empty() || !cfg.TerminalToken.empty() || !cfg.TerminalTaskID.empty() ||
                           !cfg.TerminalWorkspaceID.empty() || !cfg.TerminalWorkspaceStatus.empty();
  cfg.TerminalURL.clear();
  cfg.TerminalToken.clear();
  cfg.TerminalTaskID.clear();
  cfg.TerminalWorkspaceID.clear();
  cfg.TerminalWorkspaceStatus.clear();
  return had_session;
}

}  // namespace config
