#pragma once
// The note a command writes when changing the project or region forgot the
// online container's session.
#include <ostream>

#include "cmd/context.h"

namespace cmd {

inline void NoteContainerSessionCleared(const Context& ctx) {
  ctx.out().flush();
  ctx.err() << "warning: 已清除上一个上下文的在线容器会话；该容器仍在运行，如需释放请切回原项目后执行 vorn terminal "
               "close --force\n"
            << std::flush;
}

}  // namespace cmd
