/*
 * Turns the container size a user asked for into the id and label used to start a workspace.
 * ResolveResourceID deals with the blank request and fetches the list, then hands it to
 * ResolveResourceFromItems, which works on the list alone. Both report failure under the same
 * code, so callers tell a failed fetch from an unknown size by the detail.
 */
#include "terminal/resource_lookup.h"

#include "codes/names.h"
#include "text/text_util.h"
#include "text/untrusted.h"

namespace terminal {
namespace {

constexpr std::string_view kListHint = "请使用 vorn terminal ls_resource 查看可用规格";

// With both parts set, "Large" and "m1" give "Large (m1)"; with one blank the other stands alone,
// without brackets.
std::string LabelOf(std::string_view label, std::string_view model) {
  if (!label.empty() && !model.empty()) return std::string(label) + " (" + std::string(model) + ")";
  return std::string(label.empty() ? model : label);
}

}  // namespace

tl::expected<ChosenResource, codes::CliError> ResolveResourceFromItems(const std::vector<ResourceOption>& sizes,
                                                                       std::string_view requested) {
  using text::TrimSpace;
  // The request should not be blank here, since a blank one would equal a blank id or model value.
  // ResolveResourceID returns before that can happen.
  const std::string_view want = TrimSpace(requested);
  for (const ResourceOption& s : sizes) {
    // Both fields are tested per size, so list order decides: an earlier model match wins over a
    // later id match. The result carries the id either way.
    if (TrimSpace(s.ID) == want || TrimSpace(s.ModelValue) == want) {
      return ChosenResource{std::string(TrimSpace(s.ID)), LabelOf(TrimSpace(s.Label), TrimSpace(s.ModelValue))};
    }
  }
  std::string ids;
  for (const ResourceOption& s : sizes) {
    const std::string_view id = TrimSpace(s.ID);
    // Blank ids are skipped before the separator is added, so "a", "", "b" reads "a, b".
    if (id.empty()) continue;
    if (!ids.empty()) ids += ", ";
    ids += id;
  }
  jsonv::Object d = jsonv::Object::Map();
  d.set("error", "无效的 resource_id: " + std::string(want));
  d.set("hint", ids.empty() ? std::string(kListHint)
                            : std::string(kListHint) + "（当前有效 id: " + text::CapQuoted(ids) + "）");
  return tl::unexpected(codes::New(codes::kTerminalOpenFailed, jsonv::Value(std::move(d))));
}

tl::expected<ChosenResource, codes::CliError> ResolveResourceID(const RuzivarClient& rc, std::string_view accessToken,
                                                                std::string_view userID, std::string_view projectID,
                                                                std::string_view zone, std::string_view requested) {
  if (text::TrimSpace(requested).empty()) return ChosenResource{};
  auto sizes = rc.ListResources(accessToken, userID, projectID, zone);
  if (!sizes) return tl::unexpected(codes::New(codes::kTerminalOpenFailed, codes::ErrorDetail(sizes.error())));
  return ResolveResourceFromItems(*sizes, requested);
}

}  // namespace terminal
