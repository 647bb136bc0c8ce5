#pragma once
// Who the user is to the assistant service.
#include <string>

namespace terminal {

struct Identity {
  std::string access_token;  // as stored
  std::string user_id;       // decimal digits
};

}  // namespace terminal
