#pragma once
// One page of a workflow list, from the project's workflow service or from
// the public library's search, and the walk over the further pages.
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

namespace wdl {

inline constexpr const char* kWorkflowListPath = "/workflow/api/v1/workflows/";
inline constexpr const char* kPublicSearchPath = "/api/publib/vornRes/search";

// The raw records of one page and the count of the whole list.
using ListPage = project::RecordPage;

// The filters and the page of a listing.
struct ListQuery {
  std::string project{};  // the current project (project list only)
  bool is_public = false;
  std::string name{};
  std::string user{};
  std::string tag{};
  int64_t page = 1;
  int64_t page_size = 20;  // the request page size
};

using ListRequest = project::ListRequest;

// The largest page whose offset (page_size × (page − 1)) fits in 64 bits;
// `page` itself when it fits.
int64_t ClampWdlListPage(int64_t page, int64_t page_size);

// Path and query of the first request of a listing; numbers as decimal text.
ListRequest BuildWdlListParams(const ListQuery& q);

// The records and count of a list answer, from its whole body: the public
// library's `data.records`/`data.total`, the project list's
// `workflow_list`/`count`. An empty body is an empty page.
tl::expected<ListPage, std::string> ExtractWdlListResponse(client::Response& resp, bool is_public);

// GET one list page (module "workflow", domain headers, idempotent), an
// answer within `bounds`. A failed request is the client's CLI error; an
// undecodable answer a plain error.
tl::expected<ListPage, codes::Error> FetchWdlListPage(client::Client& c, const std::string& path,
                                                      const client::Query& query, bool is_public,
                                                      client::AnswerBounds bounds = {});

// Pages 2 onward of a listing whose first request was `first` (page 1) and
// whose first answer counted `total`, each of `page_size` records (0 or less
// counts as 20) and an answer within project::kLaterPageBounds: the
// records of each page handed to `keeper` in order as they are read. The pages and records
// count toward `budget` (which has counted the first page): more pages than
// it allows fail before any is asked for. The first failure ends the walk.
tl::expected<void, codes::Error> FetchAllWdlListRecords(client::Client& c, const ListRequest& first, bool is_public,
                                                        int64_t total, int64_t page_size, project::WalkBudget& budget,
                                                        const project::PageKeeper& keeper);

}  // namespace wdl
