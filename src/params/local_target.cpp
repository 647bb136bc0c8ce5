#include "params/local_target.h"

#include "text/quote.h"

namespace params {

std::string InvalidLocalNameText(std::string_view name) { return "invalid local file name " + text::Quote(name); }

tl::expected<void, std::string> CheckLocalTarget(std::string_view path, platform::NameRules rules) {
  if (rules == platform::NameRules::Windows && platform::WindowsDropsNameEnd(platform::WindowsLastElement(path))) {
    return tl::unexpected(InvalidLocalNameText(path));
  }
  return {};
}

}  // namespace params
