// The metadata query bodies, the path split of QueryByPathInProject, and the
// decoding of answers, against the fake platform.
#include <gtest/gtest.h>

#include <functional>

#include "client/client.h"
#include "client/response.h"
#include "config/config.h"
#include "data/path.h"
#include "data/query.h"
#include "support/fake_platform.h"
#include "jsonv/json.h"
#include "jsonv/members.h"

namespace {

using fake::Answer;

// Holds a real client pointed at the fake platform, with a fixed session of project P1 and zone
// cn-test. Resolvers are given *http, so a Rig has to be declared before them and outlive them.
struct Rig {
  explicit Rig(const std::string& base) {
    client::Settings s;
    s.base_url = base;
    s.session = [] { return client::Session{"vorn", "en", "P1", "cn-test"}; };
    // Reports a finished wait at once, so a pause requested by the client costs the tests no time.
    s.sleeper = [](std::chrono::milliseconds, std::stop_token) { return true; };
    http = std::make_unique<client::Client>(s, nullptr);
  }
  std::unique_ptr<client::Client> http;
};

constexpr const char* kQuery = "/api/data/file/meta/query";

// The page as a whole decode of the answer gives it to `each`, failures in
// the words of the query's detail: what records read one by one must match.
tl::expected<int64_t, std::string> WholePage(const std::string& body,
                                             const std::function<void(data::MetaQueryRecord&&)>& each) {
  client::Response r;
  if (auto ok = client::DecodeEnvelope(body, r); !ok) {
    // The whole body is part of the message, and the later tests compare this text exactly.
    return tl::unexpected("parse response: unmarshal response JSON: " + ok.error() + " (body: " + body + ")");
  }
  // An answer without data is an empty page: total 0, with no call of each.
  if (!r.Data) return 0;
  data::RecordDecoder d(false);
  auto total = data::DecodeMetaPage(*r.Data, d, each);
  if (!total) return tl::unexpected("unmarshal meta/query: " + total.error());
  return total;
}

// Falls back to the whole detail when "error" is no string, so a failing comparison still shows
// what came back.
std::string ErrorText(const codes::CliError& e) {
  const jsonv::Value* v = e.data.get("error");
  return v != nullptr && v->is_string() ? v->as_string() : jsonv::Write(e.data);
}

// `n` records, the second of them `second`, then `rest` after the list.
std::string ManyRecords(size_t n, const std::string& second, const std::string& rest) {
  // The opened data object is not closed here: rest must bring its closing brace, and may add
  // outer members after it. With n = 3 and rest = "}" the list is the record named a, then second,
  // then {}, and the final brace closes the answer.
  std::string body = R"({"code":0,"data":{"records":[)";
  for (size_t i = 0; i < n; ++i) body += i == 0 ? R"({"name":"a"})" : i == 1 ? "," + second : R"(,{})";
  return body + "]" + rest + "}";
}

// projectId and recursion are always written, even when empty or zero; the rest appears once set.
// Zero counts as set for status, delFlag, dataType and fileSizeRangeEq, but a preciseQuery of 0 is
// left out. A list holding one empty string is still written.
TEST(MetaQueryBody, PresenceRules) {
  data::MetaQueryBody b;
  EXPECT_EQ(jsonv::Write(b.ToJSON()), R"({"projectId":"","recursion":0})");
  b.Status = 0;
  b.DelFlag = 0;
  b.DataType = 0;
  b.PreciseQuery = 0;
  b.FileSizeRangeEq = 0;
  b.SortList = {{"createTime", "DESC"}};
  b.MenuPathRegexpMore = {""};
  EXPECT_EQ(jsonv::Write(b.ToJSON()),
            R"({"projectId":"","recursion":0,"menuPathRegexpMore":[""],"status":0,"delFlag":0,"dataType":0,)"
            R"("sortList":[{"field":"createTime","sortOrder":"DESC"}],"fileSizeRangeEq":0})");
  // Keys come out in a fixed order, not in the order of assignment: id is set first and written
  // last.
  data::MetaQueryBody full;
  full.ID = "i";
  full.Path = "p";
  full.Zone = "z";
  full.PreciseQuery = 1;
  full.CreatorList = {"a", "b"};
  EXPECT_EQ(jsonv::Write(full.ToJSON()),
            R"({"projectId":"","zone":"z","recursion":0,"preciseQuery":1,"creatorList":["a","b"],"path":"p","id":"i"})");
}

// One trailing slash is dropped before the split at the last slash, so "/Files/a//" leaves the
// parent "/Files/a" and an empty name. "/" and "" stand for the root entry.
TEST(QueryByPathInProject, SplitsThePath) {
  struct Case {
    const char* path;
    const char* parent;
    const char* name;
  } cases[] = {
      {"/Files", "", "Files"},          {"/Files/", "", "Files"},    {"/", "", "Files"},
      {"", "", "Files"},                {"/Files/a/b.txt", "/Files/a", "b.txt"},
      {"/Files/dir/", "/Files", "dir"}, {"run1/x.fq", "run1", "x.fq"}, {"/x", "", "x"},
      {"/Files/a//", "/Files/a", ""},
  };
  for (const auto& c : cases) {
    auto s = data::PathResolver::SplitRemotePath(c.path);
    ASSERT_TRUE(s) << c.path;
    EXPECT_EQ(s->first, c.parent) << c.path;
    EXPECT_EQ(s->second, c.name) << c.path;
  }
  // A bare name without a slash gives no parent to search in and is refused, while "/x" passes
  // with an empty parent.
  auto bad = data::PathResolver::SplitRemotePath("x.fq");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().CliCode(), 10301);
  EXPECT_EQ(jsonv::Write(bad.error().data), R"({"error":"invalid path: x.fq","path":"x.fq"})");
}

TEST(QueryByPathInProject, SendsTheExactBodyWithTheAskedDomain) {
  fake::FakePlatform fp;
  // The record has no name, so Name must come from searchName, and the size is sent as a string to
  // go through the flexible integer.
  fp.On("POST", kQuery, Answer::Json(R"({"code":0,"data":{"records":[{"searchName":"b.txt","fileSize":"9"}],"total":1}})"));
  Rig rig(fp.BaseURL());
  config::Config cfg;
  cfg.CurrentProject = "P1";
  data::PathResolver r(&cfg, *rig.http);
  // The configuration says P1, so a P2 in the body and header can only come from the arguments.
  auto rec = r.QueryByPathInProject("/Files/a/b.txt", "P2", "zone-2");
  ASSERT_TRUE(rec) << rec.error().Error();
  EXPECT_EQ(rec->Name, "b.txt");
  EXPECT_EQ(rec->FileSize.value, 9);
  auto req = fp.Requests().at(0);
  EXPECT_EQ(req.body,
            R"({"projectId":"P2","zone":"zone-2","recursion":0,"menuPath":"/Files/a","searchName":"b.txt",)"
            R"("preciseQuery":1,"status":0,"delFlag":0})");
  EXPECT_EQ(req.Header("X-Domain-Code"), "P2");
  EXPECT_EQ(req.Header("X-Zone"), "zone-2");
  EXPECT_EQ(req.raw_query, "limit=1&page=1");
}

TEST(QueryByPathInProject, FailuresAndEmptyAnswers) {
  fake::FakePlatform fp;
  // A successful answer without data has to end as "not found", just like an empty list of
  // records.
  fp.On("POST", kQuery, Answer::Json(R"({"code":0})"));
  Rig rig(fp.BaseURL());
  data::PathResolver r(nullptr, *rig.http);
  auto none = r.QueryByPath("/Files/x");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().CliCode(), 10301);
  EXPECT_EQ(jsonv::Write(none.error().data), R"({"error":"no file found at path: /Files/x","path":"/Files/x"})");
  // Without configuration: empty projectId, no zone.
  EXPECT_EQ(fp.Requests().at(0).body.substr(0, 30), R"({"projectId":"","recursion":0,)");
}

// Unlike QueryByPath, finding nothing is a success here that holds no record, so callers must
// check both levels.
TEST(QueryByMenuPath, BodyAndNoRecord) {
  fake::FakePlatform fp;
  fp.On("POST", kQuery, Answer::Json(R"({"code":0,"data":{"records":[],"total":0}})"));
  Rig rig(fp.BaseURL());
  data::PathResolver r(nullptr, *rig.http);
  auto dir = r.QueryByMenuPath("/Files/a", "c", true, data::kDataTypeDirectory);
  ASSERT_TRUE(dir);
  EXPECT_FALSE(dir->has_value());
  // The flag chooses the field that carries the name: true sends menuName, false sends searchName.
  // Both calls ask for a precise match. An empty parent leaves menuPath out, and the data type 0
  // is still sent.
  auto file = r.QueryByMenuPath("", "Files", false, 0);
  ASSERT_TRUE(file);
  auto reqs = fp.Requests();
  EXPECT_EQ(reqs[0].body,
            R"({"projectId":"","recursion":0,"menuPath":"/Files/a","menuName":"c","preciseQuery":1,"status":0,)"
            R"("delFlag":0,"dataType":1})");
  EXPECT_EQ(reqs[1].body,
            R"({"projectId":"","recursion":0,"searchName":"Files","preciseQuery":1,"status":0,"delFlag":0,"dataType":0})");
}

// Answers that arrive but can't be decoded get 99999, with the field named in the text.
TEST(QueryChildrenMulti, UndecodableAnswersAre99999) {
  fake::FakePlatform fp;
  // The answers are served in order, so the three calls below must stay in this sequence.
  fp.OnSequence("POST", kQuery,
                {Answer::Json(R"({"code":0,"data":{"records":[{"fileSize":true}]}})"),
                 Answer::Json(R"({"code":0,"data":{"records":[],"total":1e30}})"),
                 Answer::Json(R"({"code":0,"data":{"records":[{"name":"a"},{"dataType":"1","menuName":"d"}],"total":7}})")});
  Rig rig(fp.BaseURL());
  data::PathResolver r(nullptr, *rig.http);
  auto bad = r.QueryChildrenMulti({""}, {"Files"}, {}, 1, 20);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().CliCode(), 99999);
  EXPECT_EQ(jsonv::Write(bad.error().data),
            R"({"error":"unmarshal meta/query: field fileSize: cannot parse \"true\" as integer"})");
  // A total of 1e30 doesn't fit 64 bits; it fails the page even though the record list itself is
  // fine.
  auto huge = r.QueryChildrenMulti({""}, {"Files"}, {}, 1, 20);
  ASSERT_FALSE(huge);
  // Page 3 and size 50 must reach the query string in their own places, which equal numbers would
  // not show.
  auto ok = r.QueryChildrenMulti({""}, {"Files"}, {}, 3, 50);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->total, 7);
  ASSERT_EQ(ok->records.size(), 2u);
  EXPECT_EQ(ok->records[1].Name, "d");
  EXPECT_EQ(fp.Requests().back().raw_query, "limit=50&page=3");
}

// Records handed to a sink one by one, or gathered into the page, come out
// as a whole decode of the answer holds them, with the same failures,
// whichever way the reader reads the answer; past the most records a page may
// bring, the page fails for that before any record's own fault.
TEST(QueryChildrenMulti, RecordSinkGetsWhatThePageWouldHold) {
  // The limit comes from the library constant, so the cases just at it and one past it move along
  // when it changes.
  const size_t most = jsonv::kMaxPageRecords;
  // No outcome is noted beside an answer, since WholePage supplies it. The list mixes the record
  // limit, repeated names at each level, case-folded names, faulty records before a faulty total,
  // numbers too large or small for a double, and absent data.
  const std::string answers[] = {
      ManyRecords(most, "{}", R"(,"total":1})"),
      ManyRecords(most + 1, R"({"fileSize":true})", R"(,"total":1})"),
      ManyRecords(most + 1, "{}", R"(,"total":1},"zz":0,"zz":1)"),
      ManyRecords(most, "{}", R"(,"total":1},"zz":1e-400)"),
      R"({"code":0,"data":{"records":[{"name":"a"},{"dataType":"1","menuName":"d"}],"total":7}})",
      R"({"code":0,"data":{"records":[{"name":"a"}],"records":[{"name":"b"}],"total":7}})",
      R"({"code":0,"DATA":{"records":[{"name":"a"}],"total":7}})",
      R"({"code":0,"data":{"records":[{"name":"a"},{"fileSize":true}],"total":7}})",
      R"({"code":0,"data":{"records":[{"name":"a"}],"total":1.5}})",
      R"({"code":0,"data":{"records":[{"name":"a"},{"fileSize":true}],"total":1.5}})",
      R"({"code":0,"data":{"records":[{"name":"a"}],"total":1e400}})",
      // Repeated names inside a record: the last one counts.
      R"({"code":0,"data":{"records":[{"name":"a"},{"fileSize":true,"name":"b","fileSize":2}],"total":2}})",
      R"({"code":0,"data":{"records":[{"fileSize":1,"name":"b","fileSize":true}],"total":2}})",
      R"({"code":0,"data":{"records":[{"name":"a","Name":"b","x":{"y":1,"y":2}},{"NAME":"c","NAME":"d"}]}})",
      R"({"code":0,"data":{"records":[{"fileSize":true},{"name":"a","name":"b"}]}})",
      R"({"code":0,"data":{"records":[{"name":"a"},7,null,{"dataType":1.5}]}})",
      R"({"code":0,"data":null})",
      R"({"code":0})",
  };
  for (const auto& body : answers) {
    SCOPED_TRACE(body);
    SCOPED_TRACE(body.substr(0, 80));
    fake::FakePlatform fp;
    fp.On("POST", kQuery, Answer::Json(body));
    Rig rig(fp.BaseURL());
    data::PathResolver r(nullptr, *rig.http);
    std::vector<std::string> expect;
    // Names gathered by the reference decode; when it fails they are not looked at.
    auto whole = WholePage(body, [&](data::MetaQueryRecord&& rec) { expect.push_back(rec.Name); });
    std::vector<std::string> names;
    // The second callback empties the list, so records handed over before a reset are not counted
    // twice if they are delivered again.
    data::RecordSink into{[&](data::MetaQueryRecord&& rec) { names.push_back(rec.Name); }, [&] { names.clear(); }};
    auto sunk = r.QueryChildrenMulti({""}, {"Files"}, {}, 1, 20, &into);
    // Both ways must agree on success first; the lines below read the error or the value of each
    // according to that shared outcome.
    ASSERT_EQ(whole.has_value(), sunk.has_value());
    if (!whole) {
      EXPECT_EQ(sunk.error().CliCode(), 99999);
      EXPECT_EQ(ErrorText(sunk.error()), whole.error()) << body.substr(0, 80);
      continue;
    }
    EXPECT_EQ(sunk->total, *whole);
    // With a sink the records go to the callback alone, and the returned page carries just the
    // total.
    EXPECT_TRUE(sunk->records.empty());
    EXPECT_EQ(names, expect);
  }
}

// A look-up asks for one record; an answer of more is taken for its first.
TEST(QueryByPathInProject, AnAnswerOfSeveralRecordsGivesTheFirst) {
  fake::FakePlatform fp;
  // The closing brace passed as rest ends the data object, and no total is sent.
  fp.On("POST", kQuery, Answer::Json(ManyRecords(3, R"({"name":"b"})", "}")));
  Rig rig(fp.BaseURL());
  data::PathResolver r(nullptr, *rig.http);
  auto rec = r.QueryByPath("/Files/a");
  ASSERT_TRUE(rec) << rec.error().Error();
  EXPECT_EQ(rec->Name, "a");
  auto found = r.QueryByMenuPath("/Files", "a", false, std::nullopt);
  // The first test covers a failed call and the second a missing record, in that order, since an
  // error holds no optional to ask.
  ASSERT_TRUE(found && found->has_value());
  EXPECT_EQ((*found)->Name, "a");
}

}  // namespace

// Members read as text come out as the same records, every field compared,
// escapes, flexible fields and case-folded names included; a sink naming its
// fields gets those (and what `name` is filled from), the others empty.
TEST(QueryChildrenMulti, RecordSinkFieldsAsThePageHasThem) {
  // The first answer mixes quoted and bare numbers, escapes with a surrogate pair, the case-folded
  // SNID, an unknown member and a null. The second has no name fields, so names must be derived
  // from menuPath or searchName. The last two put a value of the wrong kind into fileSize and
  // creator.
  const std::string answers[] = {
      R"({"code":0,"data":{"records":[{"id":"1","name":"a\"b\\c\u00e9\ud83d\ude00","menuPath":"/Files/x\ty",)"
      R"("fileSize":"42","dataType":"1","sequence":"7","SNID":"sn","sampleNum":"s1","memo":"m","unknown":"u"},)"
      R"({"fileSize":12,"sequence":8,"menuName":"d","createTime":"2024-01-02 03:04:05","sampleId":null}],"total":2}})",
      R"({"code":0,"data":{"records":[{"menuPath":"/Files/deep/leaf/","creator":"c"},{"searchName":"s"}]}})",
      R"({"code":0,"data":{"records":[{"name":"a","fileSize":"x"}]}})",
      R"({"code":0,"data":{"records":[{"name":"a","creator":7}]}})",
  };
  using F = std::string data::MetaQueryRecord::*;
  // An empty list of fields means no restriction, so the full record is expected.
  const std::vector<F> all;
  // Members are named by pointer to a std::string field, which is why numeric fields such as
  // FileSize can't be listed.
  const std::vector<F> some = {&data::MetaQueryRecord::Name, &data::MetaQueryRecord::SnID};
  for (const auto& body : answers) {
    for (const auto* fields : {&all, &some}) {
      SCOPED_TRACE(body);
      fake::FakePlatform fp;
      fp.On("POST", kQuery, Answer::Json(body));
      Rig rig(fp.BaseURL());
      data::PathResolver r(nullptr, *rig.http);
      std::vector<data::MetaQueryRecord> records;
      auto whole = WholePage(body, [&](data::MetaQueryRecord&& rec) { records.push_back(std::move(rec)); });
      std::vector<data::MetaQueryRecord> got;
      // The third part is the field list; a sink built without it behaves as with the empty list.
      data::RecordSink into{[&](data::MetaQueryRecord&& rec) { got.push_back(rec); }, [&] { got.clear(); }, *fields};
      auto sunk = r.QueryChildrenMulti({""}, {"Files"}, {}, 1, 20, &into);
      ASSERT_EQ(whole.has_value(), sunk.has_value());
      if (!whole) {
        EXPECT_EQ(ErrorText(sunk.error()), whole.error());
        continue;
      }
      // Stops here when the counts differ, as the loop indexes both lists by the same i.
      ASSERT_EQ(got.size(), records.size());
      for (size_t i = 0; i < got.size(); ++i) {
        data::MetaQueryRecord expect = records[i];
        // Cuts the reference record down to what a restricted sink still gets: the two named
        // fields, the sources Name may be filled from, and DataType, FileSize and Sequence, which
        // come through without being listed. A new source for Name would have to be added here as
        // well.
        if (fields == &some) {
          data::MetaQueryRecord kept;
          kept.Name = expect.Name;
          kept.MenuName = expect.MenuName;
          kept.SearchName = expect.SearchName;
          kept.MenuPath = expect.MenuPath;
          kept.SnID = expect.SnID;
          kept.DataType = expect.DataType;
          kept.FileSize = expect.FileSize;
          kept.Sequence = expect.Sequence;
          expect = kept;
        }
        // Comparing the JSON forms checks the fields in one step and prints both records when they
        // differ.
        EXPECT_EQ(jsonv::Write(got[i].ToJSON()), jsonv::Write(expect.ToJSON()));
      }
    }
  }
}
