/*
 * Lowers the first letter of the C++ library's errno message unless a second capital follows, as
 * in an acronym.
 */
#include "platform/error_text.h"

#include <system_error>

namespace platform {

std::string SysErrorText(int errnum) {
  std::string text = std::generic_category().message(errnum);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && !(text.size() > 1 && text[1] >= 'A' && text[1] <= 'Z')) {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return text;
}

}  // namespace platform
