/*
 * Exercises the project listing at two levels: the walk that asks a page source for page after
 * page, and the query built on it. The query passes a single page through when at most one of code
 * and name is given. With both given, it walks every page and then filters, sorts and pages the
 * records itself. The sources here are lambdas, so a test can set totals, page sizes, repeats and
 * failures, and then check the calls made as well as the records returned. The last test covers
 * the newest-first order that the query's local paging relies on.
 */
#include <gtest/gtest.h>

#include "project/list_query.h"
#include "jsonv/members.h"
#include "platform/keyed_hash.h"
#include "project/page_walk.h"

namespace {

using project::ListQuery;
using project::ProjectPage;
using project::ProjectRecord;

// Builds a record from the three fields these tests filter, sort or compare by; any others keep
// their defaults.
ProjectRecord Rec(std::string code, std::string name = "", std::string created = "") {
  ProjectRecord r;
  r.Code = std::move(code);
  r.Name = std::move(name);
  r.CreateTime = std::move(created);
  return r;
}

// One request as the source received it. The limit is the one asked for, stored before FakeServer
// lowers it to its own largest page.
struct Call {
  std::string keyword, roles;
  int64_t page, limit;
};

// A server holding `n` projects P001.. that honours page and limit, with a
// chosen total.
struct FakeServer {
  int64_t n = 0;
  // Minus one rather than zero means "use n", because a reported total of 0 beside a full page is
  // itself one of the cases.
  int64_t total = -1;  // -1: n
  bool ignore_page = false;
  int64_t empty_from_page = 0;  // 0: never
  int64_t max_limit = 0;        // the server's own largest page; 0: none
  std::vector<Call> calls;

  project::PageSource Source() {
    // The lambda holds a pointer to this object, so the FakeServer must outlive the source it
    // hands out.
    return [this](const std::string& kw, const std::string& roles, int64_t page, int64_t limit, bool keys) {
      calls.push_back({kw, roles, page, limit});
      ProjectPage p;
      p.Total = total < 0 ? n : total;
      // The empty page still carries the total, so a walk that looked at the total alone would go
      // on asking.
      if (empty_from_page > 0 && page >= empty_from_page) return tl::expected<ProjectPage, codes::CliError>(p);
      // The limit is lowered before the start is worked out, so capped pages still join up: with a
      // largest page of 3, page 2 starts at index 3, not 100.
      if (max_limit > 0) limit = std::min(limit, max_limit);
      // With 230 projects and a limit of 100, page 3 starts at index 200 and the loop stops at
      // 230, giving 30 records. A page past the end starts beyond n and comes back empty.
      int64_t start = ignore_page ? 0 : (page - 1) * limit;
      for (int64_t i = start; i < std::min(n, start + limit); ++i) {
        char code[32];
        std::snprintf(code, sizeof code, "P%03lld", static_cast<long long>(i + 1));
        // The created time ends in the code's zero-padded digits, so up to P999 text order agrees
        // with number order. The newest-first cases over 230 projects depend on this.
        p.Records.push_back(Rec(code, "name" + std::to_string(i + 1), "2026-01-01 00:00:" + std::string(code + 1)));
        // A key is made from the code alone and pushed in step with its record, so a page served
        // twice gives the same keys both times. That is how the walk can notice a server that
        // ignores the page number.
        if (keys) p.Keys.push_back(platform::KeyedHash(std::string(R"({"code":")") + code + R"("})"));
      }
      return tl::expected<ProjectPage, codes::CliError>(p);
    };
  }
};

// The walk ends when the total is reached, when a page is empty, when a page repeats the one
// before, or at the page limit. A short page alone does not end it: with 150 projects and a total
// of 900, page 2 brings 50 records and page 3, empty, is the one that stops it.
TEST(FetchAllProjectRecords, StopRules) {
  struct Case {
    const char* name;
    int64_t n, total;
    bool ignore_page;
    int64_t empty_from, max_limit;
    size_t want_calls, want_records;
  } cases[] = {
      {"230 projects: three pages", 230, -1, false, 0, 0, 3, 230},
      {"total 250, empty second page", 100, 250, false, 2, 0, 2, 100},
      {"total 0 with a full first page", 100, 0, false, 0, 0, 1, 100},
      {"exactly 200: stop at the total", 200, -1, false, 0, 0, 2, 200},
      {"a short page is no end while the total is larger", 150, 900, false, 0, 0, 3, 150},
      {"a server that keeps to pages of 3: every page up to the total", 9, -1, false, 0, 3, 3, 9},
      {"pages of 3 and a total the server never reaches", 7, 9, false, 0, 3, 4, 7},
      {"a server ignoring page: its first page once", 9, -1, true, 0, 3, 2, 3},
      {"a server ignoring page with full pages", 100, 1000000000, true, 0, 0, 2, 100},
      {"new records on each of the most pages a walk asks for", 100 * project::kMaxWalkPages, -1, false, 0, 0,
       static_cast<size_t>(project::kMaxWalkPages), 100 * static_cast<size_t>(project::kMaxWalkPages)},
      {"no projects", 0, 0, false, 0, 0, 1, 0},
  };
  for (const auto& c : cases) {
    FakeServer s;
    s.n = c.n;
    s.total = c.total;
    s.ignore_page = c.ignore_page;
    s.empty_from_page = c.empty_from;
    s.max_limit = c.max_limit;
    auto got = project::FetchAllProjectRecords(s.Source(), "kw", "roles");
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(s.calls.size(), c.want_calls) << c.name;
    EXPECT_EQ(got->size(), c.want_records) << c.name;
    // Each project once, in the server's order.
    for (size_t i = 0; i < got->size(); ++i) {
      char code[32];
      std::snprintf(code, sizeof code, "P%03zu", i + 1);
      if (got->Code(i) != code) {
        ADD_FAILURE() << c.name << ": record " << i << " is " << got->Code(i);
        // One wrong record shifts those after it, so only the first mismatch is reported; the
        // largest case would otherwise print a failure for each of a great many records.
        break;
      }
    }
    for (size_t i = 0; i < s.calls.size(); ++i) {
      EXPECT_EQ(s.calls[i].page, static_cast<int64_t>(i + 1)) << c.name;
      // The limit asked for stays 100 even where the server answers with pages of 3, so the walk
      // does not adapt its request to what it gets.
      EXPECT_EQ(s.calls[i].limit, 100) << c.name;
      EXPECT_EQ(s.calls[i].keyword, "kw");
    }
  }
}

// Records that carry neither code nor id are told apart by their whole
// text: only a page whose every record reads the same as on the page before
// ends the walk.
TEST(FetchAllProjectRecords, RepeatedPageByEachRecordsText) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> pages;  // the texts of pages 1, 2, ...; the last repeats
    size_t want_calls, want_records;
  } cases[] = {
      {"three pages of records without code or id", {{R"({"n":1})"}, {R"({"n":2})"}, {R"({"n":3})"}, {}}, 4, 3},
      {"the same text again", {{R"({"n":1})"}, {R"({"n":1})"}}, 2, 1},
      {"the same records in another order", {{"{}", R"({"n":1})"}, {R"({"n":1})", "{}"}, {}}, 3, 4},
      {"one record more than the page before", {{"{}"}, {"{}", "{}"}, {}}, 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    size_t calls = 0;
    project::PageSource src = [&](const std::string&, const std::string&, int64_t page, int64_t, bool keys) {
      ++calls;
      EXPECT_TRUE(keys);
      ProjectPage p;
      // Larger than any case can supply, so the total never ends the walk and only an empty or
      // repeated page can.
      p.Total = 1000;
      // Pages count from 1. A page number past the list is held at the last entry, which is how
      // the two-page repeat case would keep serving the same text.
      for (const std::string& text : c.pages[std::min(static_cast<size_t>(page), c.pages.size()) - 1]) {
        p.Keys.push_back(platform::KeyedHash(text));
      }
      // The records are blank, so the keys are all the walk has to tell one page from another.
      p.Records.resize(p.Keys.size());
      return tl::expected<ProjectPage, codes::CliError>(p);
    };
    auto got = project::FetchAllProjectRecords(src, "", "");
    ASSERT_TRUE(got);
    EXPECT_EQ(calls, c.want_calls);
    EXPECT_EQ(got->size(), c.want_records);
  }
}

// Past the most pages, records or memory a walk may take, the walk fails
// rather than give a listing that looks complete.
TEST(FetchAllProjectRecords, PastTheWalksBoundsFails) {
  // The bounds bite at different moments. The page bound refuses page 1001 before asking, so 1000
  // calls are seen. The record bound needs the page in hand: 20 pages of 50000 make exactly
  // 1000000, and page 21 goes past. Long names fail on call 8, after 128 MiB of name text, so the
  // size measured is more than the names' length.
  struct Case {
    const char* name;
    int64_t records_a_page;
    size_t name_size;  // each record's name
    size_t want_calls;
    const char* want;
  } cases[] = {
      {"a page more than the most", 1, 2, static_cast<size_t>(project::kMaxWalkPages),
       "project list: too many pages: more than 1000 in one listing"},
      {"records of long names", 4, 4 << 20, 8,
       "project list: too large: the records of one listing take more than 160 MiB"},
      {"a page more than the most records", 50000, 0, 21,
       "project list: too many records: more than 1000000 in one listing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    size_t calls = 0;
    project::PageSource src = [&](const std::string&, const std::string&, int64_t page, int64_t, bool) {
      ++calls;
      ProjectPage p;
      p.Total = 1000000000;
      p.Records.assign(static_cast<size_t>(c.records_a_page), Rec("P", std::string(c.name_size, 'n')));
      // Every page differs from the one before.
      p.Keys.assign(p.Records.size(), static_cast<uint64_t>(page));
      return tl::expected<ProjectPage, codes::CliError>(p);
    };
    auto got = project::FetchAllProjectRecords(src, "", "");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().CliCode(), 99999);
    EXPECT_EQ(jsonv::TextOf(got.error().data, "error"), c.want);
    EXPECT_EQ(calls, c.want_calls);
  }
}

// An error on page 2 is returned with its code unchanged, without another try, and the 100 records
// already read from page 1 are not handed back.
TEST(FetchAllProjectRecords, FirstFailureDropsEverything) {
  int calls = 0;
  project::PageSource src = [&](const std::string&, const std::string&, int64_t page, int64_t, bool) {
    ++calls;
    if (page == 2) return tl::expected<ProjectPage, codes::CliError>(tl::unexpected(codes::New(40099)));
    ProjectPage p;
    p.Total = 300;
    p.Records.assign(100, Rec("X"));
    return tl::expected<ProjectPage, codes::CliError>(p);
  };
  auto got = project::FetchAllProjectRecords(src, "", "");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().CliCode(), 40099);
  EXPECT_EQ(calls, 2);
}

// FakeServer ignores the keyword, so whatever narrowing shows up in the codes was done by the
// query itself. With one filter the total stays the server's, such as 77 beside nine matches. With
// both, the total is the filtered count: "P0" leaves P001 to P099 and "name2" then leaves numbers
// 2 and 20 to 29, making 11.
TEST(QueryProjectList, PagingAndTotals) {
  struct Case {
    const char* name;
    ListQuery q;
    int64_t n, server_total;
    std::string want_keyword;
    size_t want_calls;
    int64_t want_total;
    std::vector<std::string> want_codes;
  } cases[] = {
      // ID only: the server's page with ID as keyword; local filter; server total kept.
      {"id only", {"P00", "", "", "", 1, 20}, 20, 77, "P00", 1, 77,
       {"P001", "P002", "P003", "P004", "P005", "P006", "P007", "P008", "P009"}},
      {"name only keyword", {"", "name1", "", "", 1, 5}, 5, 5, "name1", 1, 5, {"P001"}},
      {"neither", {"", "", "", "", 2, 3}, 10, -1, "", 1, 10, {"P004", "P005", "P006"}},
      // Both: all pages without keyword, filtered, newest first, local paging.
      {"both, page 1", {"P", "name", "", "", 1, 2}, 230, -1, "", 3, 230, {"P230", "P229"}},
      {"both, beyond the end", {"P", "name", "", "", 200, 2}, 230, -1, "", 3, 230, {}},
      {"both, last partial page", {"P", "name", "", "", 3, 100}, 230, -1, "", 3, 230,
       {}},  // filled below: 30 records
      {"both, filter narrows", {"P0", "name2", "", "", 1, 20}, 230, -1, "", 3, 11,
       {"P029", "P028", "P027", "P026", "P025", "P024", "P023", "P022", "P021", "P020", "P002"}},
      {"both, case-sensitive", {"P", "NAME", "", "", 1, 20}, 10, -1, "", 1, 0, {}},
  };
  for (auto& c : cases) {
    FakeServer s;
    s.n = c.n;
    s.total = c.server_total;
    auto got = project::QueryProjectList(s.Source(), c.q);
    ASSERT_TRUE(got) << c.name;
    ASSERT_FALSE(s.calls.empty());
    EXPECT_EQ(s.calls[0].keyword, c.want_keyword) << c.name;
    EXPECT_EQ(s.calls.size(), c.want_calls) << c.name;
    EXPECT_EQ(got->Total, c.want_total) << c.name;
    std::vector<std::string> codes;
    for (const auto& r : got->Records) codes.push_back(r.Code);
    // This row's expected list is empty in the table, so its 30 codes are checked by count and
    // both ends instead. The match is on the row's name; renaming the row alone would send it to
    // the plain comparison and fail.
    if (std::string(c.name) == "both, last partial page") {
      ASSERT_EQ(codes.size(), 30u);
      EXPECT_EQ(codes.front(), "P030");
      EXPECT_EQ(codes.back(), "P001");
    } else {
      EXPECT_EQ(codes, c.want_codes) << c.name;
    }
  }
}

TEST(QueryProjectList, LocalPagingOverFilteredCount) {
  // 45 filtered records: page 3 of 20 gives 41..45, page 4 none; total 45.
  project::PageSource src = [](const std::string&, const std::string&, int64_t, int64_t, bool) {
    ProjectPage p;
    for (int i = 1; i <= 45; ++i) {
      char t[32];
      // The days run past 31 because only text order matters. The padding does matter: unpadded,
      // "2026-01-9" would sort above "2026-01-45".
      std::snprintf(t, sizeof t, "2026-01-%02d", i);
      p.Records.push_back(Rec("C" + std::to_string(i), "n", t));
    }
    // Matches neither filter yet has the latest time, so if filtering were skipped it would head
    // page 1 and push the count to 46.
    p.Records.push_back(Rec("other", "x", "2027"));
    p.Total = 46;
    return tl::expected<ProjectPage, codes::CliError>(p);
  };
  ListQuery q{"C", "n", "", "", 3, 20};
  auto got = project::QueryProjectList(src, q);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Total, 45);
  ASSERT_EQ(got->Records.size(), 5u);
  EXPECT_EQ(got->Records.front().Code, "C5");  // newest first: C45 .. C1
  EXPECT_EQ(got->Records.back().Code, "C1");
  q.Page = 4;
  got = project::QueryProjectList(src, q);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Total, 45);
  EXPECT_TRUE(got->Records.empty());
}

// An unknown role, including one in another letter case, does not fail the query: it is sent with
// no role codes. IsValidProjectListRole is what tells such a role apart, and it must be true for
// exactly the roles that yield codes.
TEST(QueryProjectList, RoleCodesSent) {
  struct Case {
    const char* role;
    const char* codes;
  } cases[] = {
      {"", ""},
      {"leader", "project:leader,pm:leader"},
      {"manager", "project:manager,pm:manager"},
      {"analyst&visitor", "project:visitor,project:analyst,pm:visitor,pm:analyst"},
      {"participant", "project:visitor,project:analyst,pm:visitor,pm:analyst"},
      {"Leader", ""},
  };
  for (const auto& c : cases) {
    FakeServer s;
    ListQuery q;
    q.Role = c.role;
    ASSERT_TRUE(project::QueryProjectList(s.Source(), q));
    EXPECT_EQ(s.calls.at(0).roles, c.codes) << c.role;
    EXPECT_EQ(project::IsValidProjectListRole(c.role), std::string(c.codes).size() > 0) << c.role;
  }
}

TEST(SortByCreateTime, NewestFirstEmptyLastTiesInOrder) {
  project::WalkedProjects rs;
  for (const auto& r : {Rec("a", "", ""), Rec("b", "", "2026-01-02"), Rec("c", "", "2026-01-10"),
                        Rec("d", "", "2025-12-31"), Rec("e", "", "2026-01-02")}) {
    rs.Add(r);
  }
  std::vector<uint32_t> order = {0, 1, 2, 3, 4};
  // Sorts the list of indices and leaves the records where they are, so the result is read back
  // through the order.
  project::SortByCreateTime(rs, order);
  std::string codes;
  for (uint32_t i : order) codes += rs.Record(i).Code;
  EXPECT_EQ(codes, "cbeda");
  order = {4, 3, 1};
  project::SortByCreateTime(rs, order);
  // Records 4 and 1 share a time and stay as they stood in the given order, not by index. A subset
  // of the indices is accepted too.
  EXPECT_EQ(order, (std::vector<uint32_t>{4, 1, 3}));
}

}  // namespace
