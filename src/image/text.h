#pragma once
// The small text rules of the image listings and details: URL pieces, the
// shortened description, the tools text, the tags of a public image and the
// size text.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "jsonv/value.h"

namespace image {

// Language name to its tool entries "name==version", in list order; the
// languages in ascending order.
using ToolsMap = std::map<std::string, std::vector<std::string>>;

// The text after the first "/"; the whole text without one.
std::string StripFirstSegment(std::string_view s);

// The text without its ":tag": cut at the last ":" when that follows the
// last "/" (or there is no "/"), so "host:5000/lib/x" keeps its port.
std::string StripLastTag(std::string_view s);

// A text of more than 100 characters (code points) becomes its first 97 and
// "..."; shorter ones stay whole.
std::string ShortenDescription(std::string_view s);

// The tools text of an image: a JSON object from language to a list of
// {"name", "version"} objects. Read strictly first (texts only, an entry
// without a name skipped, a version that is no text empty); when that fails,
// leniently (non-object items skipped, values in their text form). Text that
// is neither reading gives no tools; languages without entries are left out.
ToolsMap HandleImageTagsInfo(std::string_view tools_text);

// The first `n` tool entries of the record's `tools`, languages one after
// another, joined with one blank.
std::string JoinImageToolsShort(const jsonv::Object& record, size_t n);

// The non-empty texts of the record's `tags` list joined with ",".
std::string JoinPublicImageTags(const jsonv::Object& record);

// The human-readable size of a size text that starts with a whole number
// ("2048 bytes" → "2.00K"); "0B" for any other text and beyond 64 bits.
std::string ImageSizeFromString(std::string_view s);

// The display text of a code in one of the fixed value maps; "" when the map
// lacks it.
std::string CodeText(const std::map<std::string, std::string>& m, const std::string& code);

}  // namespace image
