// A page of file records from the metadata query, read the way `data ls`
// and `data find` read it (records handed over while the answer is read, or
// from the decoded answer when it has to be read whole), must come out as a
// whole decode gives it: the same records in the same order, the same total,
// the same error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "client/client.h"
#include "client/response.h"
#include "data/page_reader.h"
#include "data/query.h"
#include "jsonv/json.h"

namespace {

std::vector<std::string> Texts(const std::vector<data::MetaQueryRecord>& records) {
  std::vector<std::string> out;
  for (const auto& r : records) out.push_back(jsonv::Write(r.ToJSON()));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(bytes), size);

  client::Response whole;
  auto whole_envelope = client::DecodeEnvelope(body, whole);
  data::MetaQueryPage expect;
  tl::expected<void, std::string> expect_page;
  if (whole_envelope && whole.Data) expect_page = data::FromJSON(*whole.Data, expect);

  std::vector<data::MetaQueryRecord> got;
  const data::RecordSink into{[&](data::MetaQueryRecord&& r) { got.push_back(std::move(r)); }, [&] { got.clear(); }};
  data::MetaPageReader reader(into);
  client::Request req;
  reader.Option()(req);
  client::Response read;
  auto read_envelope = client::DecodeEnvelope(body, read, req.list_sink);
  if (whole_envelope.has_value() != read_envelope.has_value()) abort();
  if (!whole_envelope) {
    if (whole_envelope.error() != read_envelope.error()) abort();
    return 0;
  }
  auto total = reader.Finish(read);
  if (total.has_value() != expect_page.has_value()) abort();
  if (!total) {
    if (total.error() != expect_page.error()) abort();
    return 0;
  }
  if (*total != expect.total) abort();
  if (Texts(got) != Texts(expect.records)) abort();
  return 0;
}
