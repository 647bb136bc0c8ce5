// The reader that hands the elements of one list of an answer over one by
// one: the same elements, in order, whichever way the answer is decoded, and
// the same bound on both ways.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/list_reader.h"
#include "client/response.h"
#include "jsonv/json.h"

namespace {

struct Read {
  std::vector<std::string> got;  // each element as written
  // How often the reader asked to start over.
  int restarts = 0;
  tl::expected<void, std::string> result;
  std::string rest;  // `data` after the reading
};

// Decodes `body` as the client does with the reader's option, then finishes.
Read ReadList(const std::string& body, std::vector<std::string> path, int fail_at = -1) {
  Read out;
  client::ListReader reader(
      std::move(path),
      [&](jsonv::Value&& v) -> tl::expected<void, std::string> {
        // The number of elements kept so far is the index of the current one, so fail_at 3 refuses
        // the fourth element after three were stored. The default of -1 matches no index.
        if (static_cast<int>(out.got.size()) == fail_at) return tl::unexpected(std::string("bad element"));
        out.got.push_back(jsonv::Write(v));
        return {};
      },
      [&] {
        // The reader may begin again from the first element after some were already handed over.
        // What was collected until then must be dropped, or those elements would be counted twice.
        out.got.clear();
        ++out.restarts;
      });
  client::Request req;
  // Take gives a request option. Applying it to an empty request fills list_sink, which is then
  // passed to the decoder as in a real call.
  reader.Take()(req);
  client::Response resp;
  resp.RawBody = body;
  auto decoded = client::DecodeEnvelope(body, resp, req.list_sink);
  // EXPECT is used because ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(decoded) << decoded.error();
  // Must come after the decoding: it deals with a list that was not handed over on the way and
  // reports the outcome of the whole reading.
  out.result = reader.Finish(resp);
  out.rest = resp.Data ? jsonv::Write(*resp.Data) : "<none>";
  return out;
}

TEST(ListReader, SameElementsOnEveryWayOfReading) {
  const std::vector<std::string> want = {"{}", R"({"a":1})", "null", "[2]"};
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> path;
    // What stays in data: the list is left empty, while its neighbours such as total are kept.
    std::string rest;
  } cases[] = {
      {"data itself, while read", R"({"code":0,"data":[{},{"a":1},null,[2]]})", {}, "[]"},
      {"under data, while read", R"({"code":0,"data":{"total":4,"records":[{},{"a":1},null,[2]]}})", {"records"},
       R"({"records":[],"total":4})"},
      {"a repeated name: read whole", R"({"code":0,"data":{"records":[{},{"a":1},null,[2]],"x":1,"x":2}})",
       {"records"}, R"({"records":[],"x":2})"},
      {"a number only the library reader takes", R"({"code":0,"z":1e-400,"data":[{},{"a":1},null,[2]]})", {},
       "[]"},
      {"data in other letter case", R"({"code":0,"Data":[{},{"a":1},null,[2]]})", {}, "[]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Read r = ReadList(c.body, c.path);
    ASSERT_TRUE(r.result) << r.result.error();
    // Each body holds the same four elements, so one expected list serves all rows, whichever way
    // the reader took.
    EXPECT_EQ(r.got, want);
    EXPECT_EQ(r.rest, c.rest);
  }
}

TEST(ListReader, NoListLeavesTheAnswerAsItIs) {
  // Missing data, null data, a member that is no list and a name in another letter case all count
  // as no list, and none of them is an error. The path is matched exactly, so Records is not
  // records, although the envelope's own Data was accepted above.
  for (const char* body : {R"({"code":0})", R"({"code":0,"data":null})", R"({"code":0,"data":{"records":5}})",
                           R"({"code":0,"data":{"Records":[{}]}})"}) {
    SCOPED_TRACE(body);
    Read r = ReadList(body, {"records"});
    ASSERT_TRUE(r.result) << r.result.error();
    EXPECT_TRUE(r.got.empty());
  }
}

TEST(ListReader, BoundOnBothWaysAndTheFirstFailure) {
  // Builds an answer with n empty objects and puts extra behind the list: n = 2 gives
  // {"code":0,"data":[{},{}]} when extra is empty.
  auto list = [](size_t n, const std::string& extra) {
    std::string s = R"({"code":0,"data":[)";
    for (size_t i = 0; i < n; ++i) s += i ? ",{}" : "{}";
    return s + "]" + extra + "}";
  };
  // The repeated name x makes the reader fall back to decoding the whole answer, so both ways run
  // through the same checks.
  for (const char* extra : {"", R"(,"x":1,"x":2)"}) {
    SCOPED_TRACE(*extra ? "read whole" : "read while read");
    // Exactly the permitted number still passes; one more fails below.
    Read at = ReadList(list(jsonv::kMaxPageRecords, extra), {});
    ASSERT_TRUE(at.result) << at.result.error();
    EXPECT_EQ(at.got.size(), jsonv::kMaxPageRecords);

    Read past = ReadList(list(jsonv::kMaxPageRecords + 1, extra), {});
    ASSERT_FALSE(past.result);
    EXPECT_EQ(past.result.error(), "too many records: more than 50000 in one page");
    // Elements may already have been handed over when the bound is noticed, but not more than the
    // bound allows. Callers must therefore not treat them as a complete page.
    EXPECT_LE(past.got.size(), jsonv::kMaxPageRecords);

    // The bound comes first; past a failing element none is handed over.
    Read failed = ReadList(list(10, extra), {}, 3);
    ASSERT_FALSE(failed.result);
    EXPECT_EQ(failed.result.error(), "bad element");
    EXPECT_EQ(failed.got.size(), 3u);
    // The fourth element fails long before the end of the list is seen. Counting has to go on
    // after that failure for the bound to be reported instead of "bad element".
    Read both = ReadList(list(jsonv::kMaxPageRecords + 1, extra), {}, 3);
    EXPECT_EQ(both.result.error(), "too many records: more than 50000 in one page");
  }
}

}  // namespace
