/*
 * Ranks dotted version texts and uses that ranking to accept or refuse the version of an edited
 * workflow. The comparison cuts both texts into segments and decides at the first pair that
 * differs; the search for a row's highest version and both checks rest on it. The checks make no
 * request and change nothing: they return success or an error with a Chinese and an English
 * message.
 */
#include "wdl/versions.h"

#include <optional>
#include <vector>

#include "codes/names.h"
#include "params/accessors.h"
#include "text/text_util.h"
#include "text/untrusted.h"
#include "wdl/errors.h"

namespace wdl {
namespace {

// Yields at least one segment: "" gives one empty text and "1.2." gives "1", "2" and "". The views
// point into the caller's text, which must outlive them.
std::vector<std::string_view> Segments(std::string_view v) {
  std::vector<std::string_view> out;
  while (true) {
    const size_t dot = v.find('.');
    out.push_back(v.substr(0, dot));
    if (dot == std::string_view::npos) return out;
    v.remove_prefix(dot + 1);
  }
}

// A segment as a number: an optional sign and one or more digits, nothing
// else (ParseWholeInt also takes "+"; a blank or a second sign fails).
std::optional<long long> SegmentNumber(std::string_view s) {
  if (s.empty() || s.find_first_not_of("+-0123456789") != std::string_view::npos) return std::nullopt;
  return text::ParseWholeInt(s);
}

}  // namespace

// For "1.1.2" and "1.1.10" the first two pairs tie and 2 < 10 gives -1; as bytes, "10" would rank
// below "2". A result of 0 does not mean identical texts: "1.02" and "1.2" tie.
int CompareWorkflowVersions(std::string_view a, std::string_view b) {
  const auto sa = Segments(a);
  const auto sb = Segments(b);
  const size_t n = sa.size() > sb.size() ? sa.size() : sb.size();
  for (size_t i = 0; i < n; ++i) {
    // The shorter version is padded with empty texts, which are no numbers, so "1.2" against
    // "1.2.0" ends in a byte comparison of "" with "0" and ranks lower.
    const std::string_view x = i < sa.size() ? sa[i] : std::string_view();
    const std::string_view y = i < sb.size() ? sb[i] : std::string_view();
    const auto nx = SegmentNumber(x);
    const auto ny = SegmentNumber(y);
    if (nx && ny) {
      if (*nx != *ny) return *nx < *ny ? -1 : 1;
      continue;
    }
    // string_view compares bytes as unsigned char, a proper prefix lower.
    const int c = x.compare(y);
    if (c != 0) return c < 0 ? -1 : 1;
  }
  return 0;
}

std::string MaxWorkflowVersion(const jsonv::Object& row) {
  const jsonv::Value* list = row.find("version_list");
  if (list == nullptr || !list->is_array()) return "";
  std::string best;
  for (const auto& item : list->as_array()) {
    if (!item.is_object()) continue;
    std::string v = params::StrFromMap(item.as_object(), "version");
    if (v.empty()) continue;
    // The strict comparison keeps the earlier of two equal-ranking versions.
    if (best.empty() || CompareWorkflowVersions(v, best) > 0) best = std::move(v);
  }
  return best;
}

tl::expected<void, codes::CliError> ValidateNewVersion(const std::string& current_version,
                                                       const std::string& new_version) {
  if (CompareWorkflowVersions(new_version, current_version) >= 0) return {};
  return tl::unexpected(WdlError(
      codes::kWdlEditBadVersion,
      {{"detail_message_zh", "新版本号 " + new_version + " 必须大于当前版本 " + current_version},
       {"detail_message_en", "New version " + new_version + " must be greater than current version " + current_version}}));
}

tl::expected<void, codes::CliError> ValidateNewVersionAgainstMax(const jsonv::Object& row,
                                                                 const std::string& current_version,
                                                                 const std::string& new_version,
                                                                 const std::string& new_name) {
  // A version not above the current one passes here; judging it is left to ValidateNewVersion.
  // With current 1.2 and highest 1.5, 1.4 is refused and 1.6 accepted.
  if (new_version.empty() || CompareWorkflowVersions(new_version, current_version) <= 0) return {};
  const std::string highest = MaxWorkflowVersion(row);
  // A row without any usable version sets no upper bound.
  if (highest.empty() || CompareWorkflowVersions(new_version, highest) > 0) return {};
  const std::string name = text::CapQuoted(new_name.empty() ? params::StrFromMap(row, "name") : new_name);
  const std::string max = text::CapQuoted(highest);
  return tl::unexpected(WdlError(
      codes::kWdlEditBadVersion,
      {{"detail_message_zh", "workflow " + name + " 更新版本/" + new_version + "小于当前最大版本 " + max + "!"},
       {"detail_message_en",
        "workflow " + name + " new version/" + new_version + " is less than the current max version " + max + "!"}}));
}

}  // namespace wdl
