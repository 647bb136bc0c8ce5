#pragma once
// Reading back the members of a payload (table renderers, merged input).
#include <string>
#include <string_view>

#include "jsonv/members.h"

namespace cmd {

using jsonv::TextOf;

}  // namespace cmd
