/*
 * Decides whether a local path may be used under the name it was given. The typed-path checks
 * share one routine that looks at the text alone and differ only in whether the last element
 * counts as a folder; under rules other than Windows they accept every path. The on-disk check
 * asks the platform layer instead, and all of them report through the same message.
 */
#include "params/local_target.h"

#include <vector>

#include "platform/path_lookup.h"
#include "platform/paths_lexical.h"
#include "text/quote.h"
#include "text/untrusted.h"

namespace params {
namespace {

tl::expected<void, std::string> CheckTyped(std::string_view path, bool last_is_folder, platform::NameRules rules) {
  if (rules != platform::NameRules::Windows) return {};
  // Only "\\?\" with back slashes reaches the file system as it is written.
  const bool as_written = path.starts_with("\\\\?\\");
  const std::vector<std::string_view> elements = platform::WindowsElements(path);
  for (size_t i = 0; i < elements.size(); ++i) {
    if (!as_written && platform::WindowsDropsNameEnd(elements[i])) return tl::unexpected(InvalidLocalNameText(path));
    // For a file path a\b only "a" is a folder; for a folder path both elements are.
    const bool folder = last_is_folder || i + 1 < elements.size();
    if (folder && platform::IsWindowsDeviceElement(elements[i])) {
      return tl::unexpected(InvalidLocalNameText(elements[i]));
    }
  }
  return {};
}

}  // namespace

std::string InvalidLocalNameText(std::string_view name) {
  return "invalid local file name " + text::Quote(text::CapQuoted(name));
}

tl::expected<void, std::string> CheckLocalTarget(std::string_view path, platform::NameRules rules) {
  return CheckTyped(path, false, rules);
}

tl::expected<void, std::string> CheckLocalFolder(std::string_view path, platform::NameRules rules) {
  return CheckTyped(path, true, rules);
}

tl::expected<void, std::string> CheckNameOnDisk(const std::string& path, std::string_view shown) {
  if (platform::HeldUnderOtherName(path)) return tl::unexpected(InvalidLocalNameText(shown));
  return {};
}

}  // namespace params
