#pragma once
// Local names vorn writes under: the refusal of a name the local file system
// would not keep as it is, and the check of a path the user typed (--file,
// --target) before anything is written there.
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "platform/file_names.h"

namespace params {

// `invalid local file name "<name>"`, the name Go-quoted.
std::string InvalidLocalNameText(std::string_view name);

// Nothing when the typed path may be written as it is named. Under Windows
// rules a path whose last element ends in "." or a blank fails with
// InvalidLocalNameText(path): Windows would make the file without that end,
// and the output would name a file that is not there.
tl::expected<void, std::string> CheckLocalTarget(std::string_view path,
                                                 platform::NameRules rules = platform::kHostNameRules);

}  // namespace params
