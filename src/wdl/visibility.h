#pragma once
// Who may see a workflow's WDL source and its related link. The tests answer
// yes or no; a failed request counts as no unless stated.
#include <optional>
#include <string>

#include "jsonv/value.h"

namespace client {
class Client;
}

namespace wdl {

// What the tests need of the session: the signed-in user the owner tests
// compare with, and the zone code the project image look-up sends.
struct Viewer {
  std::string current_user;
  std::string zone;
};

// The owner of the workflow a record was taken from; none when a look-up
// failed. With `is_free` an origin that cannot be traced is the viewer's own.
std::optional<std::string> GetOriginWorkflowInfo(client::Client& c, const Viewer& viewer, const jsonv::Object& record,
                                                 bool is_private, bool is_public, bool is_free);

// Whether a project record is a subscribed copy (may ask the public app list).
bool IsSub(client::Client& c, const jsonv::Object& record);

// Whether the workflow has images: the public library's image page for a
// public `item`, the workflow service's image check for a project record.
bool GetDetailImages(client::Client& c, const Viewer& viewer, const jsonv::Object& record, bool is_public);

// Whether a project record's source may be shown.
bool CheckViewWdlPerm(client::Client& c, const Viewer& viewer, const jsonv::Object& record);

// Whether a related link may be shown: `record` is a project record, or the
// public `item` when `is_public`.
bool IsShowWdlRelatedLinks(client::Client& c, const Viewer& viewer, const jsonv::Object& record, bool is_public);

}  // namespace wdl
