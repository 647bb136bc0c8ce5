// Reading the one configuration key the recorder needs when the run never
// loaded the configuration (a parser error, a help request).
#include <yaml-cpp/yaml.h>

#include <cstdlib>
#include <string>

#include "history/recorder.h"
#include "platform/local_files.h"
#include "text/text_util.h"

namespace history {

bool ReadHistoryEnabled(const std::string& config_path) {
  try {
    // The loader's own limits: a regular file of at most 16 MiB, so a FIFO
    // or a device there cannot stall the recording.
    auto text = platform::ReadRegularFile(config_path);
    if (!text) return true;
    const YAML::Node root = YAML::Load(*text);
    if (!root.IsMap()) return true;
    const YAML::Node node = root["history_enabled"];
    if (!node.IsDefined() || node.IsNull()) return true;
    if (const char* env = std::getenv("VORN_HISTORY_ENABLED"); env != nullptr && *env != '\0') {
      return text::ParseBoolWord(env).value_or(true);
    }
    if (!node.IsScalar()) return true;
    bool value = true;
    if (!YAML::convert<bool>::decode(node, value)) return true;
    return value;
  } catch (...) {
    return true;
  }
}

}  // namespace history
