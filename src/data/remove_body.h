#pragma once
// The one endpoint that both counts and deletes remote objects, and its two
// request bodies. The endpoint deletes whenever the body lacks
// interfaceType "count", so counting callers must only ever send
// CountRequestBody, whose interfaceType cannot be changed or left out.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jsonv/value.h"

namespace data {

inline constexpr const char* kRemoveDirectoryPath = "/api/data/file/removeDirectory";

// {"interfaceType":"count","projectId":...,"srcFilePathList":[...],"zone":...}
struct CountRequestBody {
  std::string project_id;
  std::vector<std::string> paths;
  std::string zone;

  jsonv::Value ToJSON() const;
};

// {"projectId":...,"srcFilePathList":[...],"zone":...}: deletes.
struct DeleteRequestBody {
  std::string project_id;
  std::vector<std::string> paths;
  std::string zone;

  jsonv::Value ToJSON() const;
};

// How a count sent as text is read.
enum class CountText {
  Strict,   // an optional sign and digits only
  Leading,  // the integer at the start of the text (StringToInt)
};

// The count of a count answer's `data`, in either shape the platform sends:
// the count itself (a number, truncated toward zero, or a text), or an object
// whose member `data` holds it. None when no count can be read (absent,
// null, booleans, lists, other objects, unreadable texts).
std::optional<int64_t> ReadCountAnswer(const std::optional<jsonv::Value>& data, CountText text_rule);

}  // namespace data
