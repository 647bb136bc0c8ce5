#pragma once
// What the region commands share.
#include <string>

#include "config/config.h"

namespace cmd {

// The language region names are shown in: language, else lang.
inline std::string RegionDisplayLanguage(const config::Config& cfg) {
  return cfg.Language.empty() ? cfg.Lang : cfg.Language;
}

}  // namespace cmd
