/*
 * Reads the home folder from HOME, giving an empty string when unset.
 */
#include "platform/home.h"

#include <cstdlib>

namespace platform {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home != nullptr ? home : "";
}

}  // namespace platform
