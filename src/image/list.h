#pragma once
// One page of an image list, from the project's private images or the
// public library's search, the walk over the further pages, and the name
// filter of public results.
#include <cstdint>
#include <string>

#include <tl/expected.hpp>

#include "client/text.h"
#include "client/client.h"
#include "codes/cli_error.h"
#include "jsonv/value.h"
#include "project/page_walk.h"
#include "project/record_page.h"

namespace client {
class Client;
struct Response;
}  // namespace client

namespace image {

inline constexpr const char* kPrivateListPath = "/mirabook/api/vorn/image/list";
inline constexpr const char* kPublicSearchPath = "/api/publib/vornRes/search";

using ListRequest = project::ListRequest;

// Path and query of a list request; numbers as decimal text. Public: limit,
// page, types=img, and by URL (in=url, kw = the URL without its tag, lower
// case, exc=true) or else by name (in=name, kw = the name). Private: page,
// page_size, project_id, image_name, and image_url in lower case.
ListRequest BuildImageListParams(const std::string& project, bool is_public, const std::string& url,
                                 const std::string& name, int64_t page, int64_t page_size);

// The records and count of a list answer: the public search's
// `data.records`/`data.total`, the private list's `data.record`/`data.total`.
tl::expected<project::RecordPage, std::string> ExtractImageListResponse(client::Response& resp,
                                                                        bool is_public);

// GET one list page (module "image", domain headers, idempotent), an answer
// within `bounds`. A failed request is the client's CLI error; an
// undecodable answer a plain error.
tl::expected<project::RecordPage, codes::Error> FetchImageListPage(client::Client& c, const ListRequest& req,
                                                                   bool is_public,
                                                                   client::AnswerBounds bounds = {});

// The pages after `first_page` of a listing whose first request `first`
// asked for that page with `page_size` records (0 or less counts as 20) and
// whose first answer counted `total`, each an answer within
// project::kLaterPageBounds: the records of each page handed to
// `keeper` in order as they are read. The pages and records count toward
// `budget` (which has counted the first page): more pages than it allows
// fail before any is asked for. The first failure ends the walk.
tl::expected<void, codes::Error> FetchAllImageListRecords(client::Client& c, const ListRequest& first, bool is_public,
                                                          int64_t total, int64_t first_page, int64_t page_size,
                                                          project::WalkBudget& budget,
                                                          const project::PageKeeper& keeper);

// With both a name and a URL: the records whose `name` contains the name,
// letter case ignored; otherwise the records unchanged.
jsonv::Array FilterPublicImageRecordsByName(jsonv::Array records, const std::string& name, const std::string& url);

}  // namespace image
