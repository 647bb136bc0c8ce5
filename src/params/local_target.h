#pragma once
// Local names vorn writes under: the refusal of a name the local file system
// would not keep as it is, the check of a path the user typed (--file,
// --target) before anything is written there, and of a name the disk holds
// a file of another name under.
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "platform/file_names.h"

namespace params {

// `invalid local file name "<name>"`, the name Go-quoted.
std::string InvalidLocalNameText(std::string_view name);

// Nothing when the typed path of a file to write may be written as it is
// named. Under Windows rules it fails with InvalidLocalNameText(path) when an
// element after its root ends in "." or a blank, which Windows would make
// without that end, so that the output would name a file or folder that is
// not there (a path typed in the "\\?\" form is taken as written, and keeps
// such ends); and with InvalidLocalNameText(element) when a folder on its way
// is named as a device (COM0, "lpt³.x", "CON:"), which Windows would take
// for the device. The file's own name as a device is refused where it is
// opened (platform::OpenOwnFile).
tl::expected<void, std::string> CheckLocalTarget(std::string_view path,
                                                 platform::NameRules rules = platform::kHostNameRules);

// The same for the typed path of a folder to make, whose own name is a
// folder's too.
tl::expected<void, std::string> CheckLocalFolder(std::string_view path,
                                                 platform::NameRules rules = platform::kHostNameRules);

// Nothing unless something already stands at `path` under a name other
// than its last element (platform::HeldUnderOtherName: on Windows the 8.3
// alias "REPO~MN3.PDF" opens "report final version.pdf"): then
// InvalidLocalNameText(shown). Writing there would replace that other file
// and report it as the one named.
tl::expected<void, std::string> CheckNameOnDisk(const std::string& path, std::string_view shown);

}  // namespace params
