#include "cmd/context.h"

namespace cmd {

Context* ContextOf(const cli::Command& command) {
  if (const auto* p = std::any_cast<std::shared_ptr<Context>>(&command.context)) return p->get();
  return nullptr;
}

}  // namespace cmd
