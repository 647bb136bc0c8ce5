#include "params/local_target.h"

#include "platform/path_lookup.h"
#include "text/quote.h"
#include "text/untrusted.h"

namespace params {

std::string InvalidLocalNameText(std::string_view name) {
  return "invalid local file name " + text::Quote(text::CapQuoted(name));
}

tl::expected<void, std::string> CheckLocalTarget(std::string_view path, platform::NameRules rules) {
  if (rules == platform::NameRules::Windows && platform::WindowsDropsNameEnd(platform::WindowsLastElement(path))) {
    return tl::unexpected(InvalidLocalNameText(path));
  }
  return {};
}

tl::expected<void, std::string> CheckNameOnDisk(const std::string& path, std::string_view shown) {
  if (platform::HeldUnderOtherName(path)) return tl::unexpected(InvalidLocalNameText(shown));
  return {};
}

}  // namespace params
