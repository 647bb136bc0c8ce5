#pragma once
// The local name of a remote file in a web download, and the form in which
// two local paths of one batch are compared.
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "platform/file_names.h"

namespace transfer {

using platform::kHostNameRules;
using platform::NameRules;

// The local name of a remote file: the text after the last "/" or "\" of its
// record's name. "", ".", ".." and names holding a control character are
// refused with `invalid local file name "<name>"` (the name Go-quoted); under
// Windows rules also names holding ':', '?', '*', '<', '>', '"' or '|',
// names ending in "." or a blank (Windows would write them without it, over
// another file), and device names (CON, NUL, COM1, ... with or without an
// extension). A name that passes joined to a folder always lies directly in
// that folder.
tl::expected<std::string, std::string> LocalFileName(std::string_view remote_name,
                                                     NameRules rules = kHostNameRules);

// The form two local paths are compared in: Windows file names ignore case.
std::string SameFileKey(const std::string& path, NameRules rules);

}  // namespace transfer
